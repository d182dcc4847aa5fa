// The host's constant tables of rows with an `id` (tokens, key events): kept
// ordered by id, each id once, and searched by halves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace host {

template <class Row, size_t N>
constexpr bool ordered_by_id(const Row (&rows)[N]) {
  for (size_t i = 1; i < N; ++i)
    if (rows[i - 1].id >= rows[i].id) return false;
  return true;
}

// The row of `id`, or null.
template <class Row, size_t N>
const Row* find_by_id(const Row (&rows)[N], uint32_t id) {
  const Row* found = std::lower_bound(std::begin(rows), std::end(rows), id,
                                      [](const Row& row, uint32_t wanted) { return row.id < wanted; });
  return found != std::end(rows) && found->id == id ? found : nullptr;
}

}  // namespace host
