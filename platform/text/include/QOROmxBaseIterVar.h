// QOROmxBaseIterVar<Item>: a one-way walk over a collection's items.
//
// nextItem() yields each item once, then null. An item pointer stays valid until the
// next call of nextItem() and while the collection is not changed.
#pragma once

#include <memory>

/// Walks items one by one.
template <class Item>
class QOROmxBaseIterVar {
 public:
  /// Where a walk stands.
  class Cursor {
   public:
    virtual ~Cursor() = default;
    /// The next item, or null at the end.
    virtual Item* Next() = 0;
    /// Called once the walk is over, instead of a plain delete, so that a collection may keep
    /// its cursor for the next walk.
    virtual void Dispose() noexcept { delete this; }
  };

  QOROmxBaseIterVar() = default;
  /// Walks with `cursor`.
  explicit QOROmxBaseIterVar(std::unique_ptr<Cursor> cursor) : m_cursor(cursor.release()) {}

  /// The next item, or null at the end.
  Item* nextItem() { return m_cursor ? m_cursor->Next() : nullptr; }

 private:
  struct Disposer {
    void operator()(Cursor* cursor) const noexcept { cursor->Dispose(); }
  };
  std::unique_ptr<Cursor, Disposer> m_cursor;
};
