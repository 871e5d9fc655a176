/*
 * Counts how many lines put a field in each column, then turns those counts into a column. Most
 * picks the most shared column, and each rule accepts it only past its threshold, answering -1
 * otherwise.
 */
#include "sasm/plan.h"

#include <algorithm>

namespace sasm {

void Tally::Add(Column column, std::uint32_t lines) {
  total_ += lines;
  for (auto& [at, count] : counts_) {
    if (at == column) {
      count += lines;
      return;
    }
  }
  counts_.emplace_back(column, lines);
}

void Tally::Add(const Tally& other) {
  for (const auto& [at, count] : other.counts_) {
    auto found = std::find_if(counts_.begin(), counts_.end(),
                              [at = at](const auto& entry) { return entry.first == at; });
    if (found == counts_.end()) {
      counts_.emplace_back(at, count);
    } else {
      found->second += count;
    }
  }
  total_ += other.total_;
}

Tally::Top Tally::Most() const {
  Top top;
  for (const auto& [at, count] : counts_) {
    // Ties go to the smaller column. An empty tally keeps column -1 with count 0.
    if (count > top.count || (count == top.count && at < top.column)) {
      top = {at, count};
    }
  }
  return top;
}

Column FileColumn(const Tally& window) {
  const Tally::Top top = window.Most();
  // With 4 of 10 lines sharing a column, 4 >= 3 and 12 > 10, so it holds. With 3 of 10 lines, 9 >
  // 10 fails.
  return top.count >= 3 && top.count * 3 > window.Total() ? top.column : -1;
}

Column OwnMnemonicColumn(const Tally& block) {
  const Tally::Top top = block.Most();
  return top.count >= 3 && top.count * 3 >= block.Total() * 2 ? top.column : -1;
}

Column KeptColumn(const Tally& block, bool alone) {
  const Tally::Top top = block.Most();
  return !alone && top.count * 2 > block.Total() ? top.column : -1;
}

bool TouchesOperands(std::uint32_t touching, std::uint32_t apart) {
  // With 8 touching and 2 apart, 8 >= 8 passes. With 8 touching and 3 apart, 8 >= 12 fails.
  return touching >= 8 && touching >= 4 * apart;
}

}  // namespace sasm
