// QOROmxBaseVector: every item held carries one reference of the vector's own.
#include "QOROmxBaseVector.h"

#include <utility>

#include "QORNoThrow.h"

namespace {

void ReleaseAll(std::vector<QORBaseUnknown*>& items) {
  for (QORBaseUnknown* item : items) {
    if (item != nullptr) item->Release();
  }
}

}  // namespace

QOROmxBaseVector::QOROmxBaseVector(const QOROmxBaseVector& other) : m_items(other.m_items) {
  for (QORBaseUnknown* item : m_items) {
    if (item != nullptr) item->AddRef();
  }
}

QOROmxBaseVector& QOROmxBaseVector::operator=(const QOROmxBaseVector& other) {
  QOROmxBaseVector copy(other);
  std::swap(m_items, copy.m_items);
  return *this;
}

QOROmxBaseVector::~QOROmxBaseVector() { ReleaseAll(m_items); }

HRESULT QOROmxBaseVector::_Append(QORBaseUnknown* item) {
  return QORNoThrow([&] {
    m_items.push_back(item);
    if (item != nullptr) item->AddRef();
    return S_OK;
  });
}

QORBaseUnknown* QOROmxBaseVector::_GetItem(int i) const {
  if (i < 0 || i >= Size()) return nullptr;
  return m_items[static_cast<std::size_t>(i)];
}

void QOROmxBaseVector::RemoveAll() {
  // Emptied first: a released item's destructor may look at this vector.
  std::vector<QORBaseUnknown*> items = std::exchange(m_items, {});
  ReleaseAll(items);
}
