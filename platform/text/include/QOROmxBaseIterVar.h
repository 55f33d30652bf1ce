// QOROmxBaseIterVar<Item>: a one-way walk over a collection's items.
//
// nextItem() yields each item once, then null. An item pointer stays valid until the
// next call of nextItem() and while the collection is not changed.
#pragma once

#include <memory>

template <class Item>
class QOROmxBaseIterVar {
 public:
  class Cursor {
   public:
    virtual ~Cursor() = default;
    virtual Item* Next() = 0;
    /// Called once the walk is over, instead of a plain delete, so that a collection may keep
    /// its cursor for the next walk.
    virtual void Dispose() noexcept { delete this; }
  };

  QOROmxBaseIterVar() = default;
  explicit QOROmxBaseIterVar(std::unique_ptr<Cursor> cursor) : m_cursor(cursor.release()) {}

  Item* nextItem() { return m_cursor ? m_cursor->Next() : nullptr; }

 private:
  struct Disposer {
    void operator()(Cursor* cursor) const noexcept { cursor->Dispose(); }
  };
  std::unique_ptr<Cursor, Disposer> m_cursor;
};
