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
  };

  QOROmxBaseIterVar() = default;
  explicit QOROmxBaseIterVar(std::unique_ptr<Cursor> cursor) : m_cursor(std::move(cursor)) {}

  Item* nextItem() { return m_cursor ? m_cursor->Next() : nullptr; }

 private:
  std::unique_ptr<Cursor> m_cursor;
};
