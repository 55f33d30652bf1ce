// QORNoDestructor<T>: a process-wide object that is built on first use and never destroyed.
//
// The platform's registries are reached from other libraries' static initialisation and
// from threads that may outlive main; an object that is never torn down cannot be used
// after its destruction.
#pragma once

#include <new>
#include <utility>

namespace qor::internal {

template <class T>
class QORNoDestructor {
 public:
  template <class... Args>
  explicit QORNoDestructor(Args&&... args) {
    ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
  }
  QORNoDestructor(const QORNoDestructor&) = delete;
  QORNoDestructor& operator=(const QORNoDestructor&) = delete;

  T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
  T* operator->() { return &get(); }

 private:
  alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace qor::internal
