/*
 * Declares the key comparison and the Collection template. Entries are kept in insertion order in
 * one vector together with their keys, so an index and a key reach the same entry. Key lookups
 * scan linearly with keysEqual, and removing an entry shifts every later index down by one.
 */
#pragma once
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/error.h"

namespace hvx {

// Compares keys the way collections do: case-insensitive in ASCII.
bool keysEqual(std::string_view a, std::string_view b);

// A 1-based collection with optional case-insensitive keys.
//   add with a key already present   -> RuntimeError 457
//   item/remove with a bad index     -> RuntimeError 9
//   item/remove with an unknown key  -> RuntimeError 5
template <typename T>
class Collection {
 public:
  int count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }

  void add(T value, std::string_view key = {}) {
    // An empty key skips the duplicate check, so any number of unkeyed entries can be added. A key
    // that differs only in ASCII case, such as "Key" added after "KEY", throws 457.
    if (!key.empty() && find(key)) throw RuntimeError(kErrDuplicateKey);
    items_.push_back(Entry{std::move(value), std::string(key)});
  }

  // checkedIndex throws before at() runs, so at() never reaches its own out_of_range.
  T& item(int index) { return items_.at(checkedIndex(index)).value; }
  const T& item(int index) const { return items_.at(checkedIndex(index)).value; }
  T& item(std::string_view key) { return items_[keyIndex(key)].value; }
  const T& item(std::string_view key) const { return items_[keyIndex(key)].value; }

  bool contains(std::string_view key) const { return find(key).has_value(); }

  // Removing index 1 of three entries makes the former entries 2 and 3 become entries 1 and 2.
  void remove(int index) { items_.erase(items_.begin() + checkedIndex(index)); }
  void remove(std::string_view key) { items_.erase(items_.begin() + keyIndex(key)); }
  void clear() { items_.clear(); }

  // Range-for over the values in order.
  auto begin() { return ValueIterator<typename std::vector<Entry>::iterator>{items_.begin()}; }
  auto end() { return ValueIterator<typename std::vector<Entry>::iterator>{items_.end()}; }
  auto begin() const { return ValueIterator<typename std::vector<Entry>::const_iterator>{items_.begin()}; }
  auto end() const { return ValueIterator<typename std::vector<Entry>::const_iterator>{items_.end()}; }

 private:
  struct Entry {
    T value;
    std::string key;
  };
  // A forward iterator over the values, so standard algorithms and containers accept it.
  template <typename It>
  struct ValueIterator {
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = decltype((std::declval<It>()->value));
    using pointer = std::remove_reference_t<reference>*;
    // reference is T& over a vector iterator and const T& over a const_iterator, so the const
    // begin and end hand out read-only values.
    It it;
    reference operator*() const { return it->value; }
    pointer operator->() const { return &it->value; }
    ValueIterator& operator++() { ++it; return *this; }
    ValueIterator operator++(int) { ValueIterator before = *this; ++it; return before; }
    bool operator==(const ValueIterator& o) const { return it == o.it; }
    bool operator!=(const ValueIterator& o) const { return it != o.it; }
  };

  size_t checkedIndex(int index) const {
    if (index < 1 || index > count()) throw RuntimeError(kErrSubscript);
    return static_cast<size_t>(index - 1);
  }
  // An empty key matches the first entry added without a key, because keysEqual of two empty
  // strings is true. So contains("") becomes true as soon as any unkeyed entry exists.
  std::optional<size_t> find(std::string_view key) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (keysEqual(items_[i].key, key)) return i;
    return std::nullopt;
  }
  size_t keyIndex(std::string_view key) const {
    auto i = find(key);
    if (!i) throw RuntimeError(kErrInvalidCall);
    return *i;
  }

  std::vector<Entry> items_;
};

}  // namespace hvx
