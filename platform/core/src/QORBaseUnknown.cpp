// The base of every component: counting, identity by meta-class, the component allocator.
#include "QORBaseUnknown.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "QORAllocationHooks.h"
#include "QORMetaClass.h"
#include "QORNoThrow.h"
#include "QOROmxSR.h"

namespace {

std::atomic<long> g_liveCount{0};
std::atomic<long> g_allocationCount{0};
// Allocations left before the one that fails; 0 means none is set to fail.
std::atomic<long> g_failCountdown{0};
std::atomic<bool> g_failAll{false};

const IID kIID_QORBaseUnknown = {
    0x3f0b7a10, 0x2c4d, 0x4e6f, {0x8a, 0x01, 0x5b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60}};

bool AllocationMustFail() {
  if (g_failAll.load(std::memory_order_relaxed)) return true;
  long left = g_failCountdown.load(std::memory_order_relaxed);
  // Each allocation takes one step off the countdown; the one that takes the last fails.
  while (left > 0) {
    if (g_failCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
      return left == 1;
  }
  return false;
}

}  // namespace

QORBaseUnknown::QORBaseUnknown() { g_liveCount.fetch_add(1, std::memory_order_relaxed); }

QORBaseUnknown::~QORBaseUnknown() {
  if (!m_processLifetime) g_liveCount.fetch_sub(1, std::memory_order_relaxed);
}

HRESULT QORBaseUnknown::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  // A meta-class is made on first use, which may find no memory; a later call tries again.
  return QORNoThrow([&] {
    const QORMetaClass* meta = GetMetaClass();
    if (meta == nullptr || !meta->IsAKindOf(iid)) return E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  });
}

uint32_t QORBaseUnknown::AddRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32_t QORBaseUnknown::Release() {
  // acq_rel: the deleting thread must see every write made through other references.
  const uint32_t before = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
  assert(before > 0 && "a release past zero");
  const uint32_t left = before - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT QORBaseUnknown::GetTypeInfoCount(unsigned*) { return E_NOTIMPL; }

HRESULT QORBaseUnknown::GetTypeInfo(unsigned, uint32_t, void**) { return E_NOTIMPL; }

HRESULT QORBaseUnknown::GetIDsOfNames(const IID&, char**, unsigned, uint32_t, int32_t*) {
  return E_NOTIMPL;
}

HRESULT QORBaseUnknown::Invoke(int32_t, const IID&, uint32_t, uint16_t, void*, void*, void*,
                               unsigned*) {
  return E_NOTIMPL;
}

QORBaseUnknown* QORBaseUnknown::QueryInterface(const char* interfaceName) {
  if (interfaceName == nullptr || !IsAKindOf(interfaceName)) return nullptr;
  AddRef();
  return this;
}

QORMetaClass* QORBaseUnknown::GetMetaClass() const {
  return QORNoThrow(nullptr, nullptr, [] { return MetaObject(); });
}

const char* QORBaseUnknown::GetTypeName() const {
  return QORNoThrow("", "", [this] {
    const QORMetaClass* meta = GetMetaClass();
    return meta ? meta->GetTypeName() : "";
  });
}

int QORBaseUnknown::IsAKindOf(const char* name) const {
  return QORNoThrow(0, 0, [&] {
    const QORMetaClass* meta = GetMetaClass();
    return meta ? meta->IsAKindOf(name) : 0;
  });
}

void* QORBaseUnknown::GetImpl() { return this; }

int QORBaseUnknown::IsNull() const { return 0; }

int QORBaseUnknown::IsEqual(const QORBaseUnknown* other) const { return other == this ? 1 : 0; }

HRESULT QORBaseUnknown::ChangeComponentState(int) { return E_NOTIMPL; }

QORMetaClass* QORBaseUnknown::MetaObject() {
  // Not derived from itself, so not made with NewInterfaceMeta; never destroyed, since
  // every other meta-class points at it.
  static QORMetaClass* const meta = new QORMetaClass(
      "QORBaseUnknown", nullptr, &kIID_QORBaseUnknown, "QORPlatform", sizeof(QORBaseUnknown));
  return meta;
}

void* QORBaseUnknown::operator new(std::size_t size) noexcept {
  if (AllocationMustFail()) return nullptr;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) g_allocationCount.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void QORBaseUnknown::operator delete(void* p) noexcept { std::free(p); }

long QORBaseUnknown::LiveCount() { return g_liveCount.load(std::memory_order_relaxed); }

void QORBaseUnknown::MarkProcessLifetime() {
  if (m_processLifetime) return;
  m_processLifetime = true;
  g_liveCount.fetch_sub(1, std::memory_order_relaxed);
}

namespace QORAllocationHooks {

void FailAllocationNumber(long k) {
  g_failCountdown.store(k > 0 ? k : 0, std::memory_order_relaxed);
}

void FailAllAllocations(bool on) { g_failAll.store(on, std::memory_order_relaxed); }

long AllocationCount() { return g_allocationCount.load(std::memory_order_relaxed); }

}  // namespace QORAllocationHooks

namespace QOROmx::Internals {

void NullPointerAssertion() {
  std::fputs("QOROmxSR: an empty reference was used; the process ends.\n", stderr);
  std::abort();
}

}  // namespace QOROmx::Internals
