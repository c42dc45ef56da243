#include "nav/host_prices.h"

#include <cstddef>
#include <optional>

namespace netupdate::nav {

namespace {

using common::FuelCategory;

// The page's fuel whose column prices a host category; CNG prices none.
Fuel navFuel(const FuelCategory& category) {
  if (category.price == &common::THaviAr::gazolaj) return Fuel::Gazolaj;
  if (category.price == &common::THaviAr::keverek) return Fuel::Keverek;
  if (category.price == &common::THaviAr::lpg) return Fuel::Lpg;
  return Fuel::Esz95;
}

constexpr double kHighestPrice = 1e6;

// Where one category's prices come from: nothing, one column, or a pair.
struct Columns {
  std::optional<std::size_t> only;
  std::optional<std::size_t> capped;
  std::optional<std::size_t> market;
};

Columns columnsOf(const NavTable& table, const FuelCategory& category) {
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].fuel == navFuel(category)) found.push_back(i);
  }
  if (found.empty()) return {};
  // A lone capped or market column is the only price there is.
  if (found.size() == 1) return {found.front(), {}, {}};
  if (found.size() == 2) {
    const Pricing first = table.columns[found[0]].pricing;
    const Pricing second = table.columns[found[1]].pricing;
    if (first == Pricing::Capped && second == Pricing::Market) {
      return {{}, found[0], found[1]};
    }
    if (first == Pricing::Market && second == Pricing::Capped) {
      return {{}, found[1], found[0]};
    }
  }
  std::string labels;
  for (const std::size_t i : found) {
    labels += (labels.empty() ? "\"" : ", \"") + table.columns[i].label + "\"";
  }
  throw ENavColumnsError("the table has " + std::to_string(found.size()) + " columns for " +
                         category.megnev + " (" + labels +
                         "), not a capped and a market one: which the host should take can't "
                         "be told");
}

}  // namespace

std::vector<PricingPair> pricingPairs(const NavTable& table) {
  std::vector<PricingPair> pairs;
  for (const FuelCategory& category : common::kFuelCategories) {
    const Columns columns = columnsOf(table, category);
    if (columns.capped && columns.market) {
      pairs.push_back({category.megnev, table.columns[*columns.capped].label,
                       table.columns[*columns.market].label});
    }
  }
  return pairs;
}

common::THaviArak hostPrices(const NavTable& table, Pricing choice) {
  common::THaviArak haviarak;
  for (const FuelCategory& category : common::kFuelCategories) {
    const Columns columns = columnsOf(table, category);
    std::optional<std::size_t> first = columns.only;
    std::optional<std::size_t> second;
    if (columns.capped && columns.market) {
      if (choice == Pricing::None) {
        throw ENavColumnsError(std::string(category.megnev) + " has a capped and a market price");
      }
      first = choice == Pricing::Capped ? columns.capped : columns.market;
      second = choice == Pricing::Capped ? columns.market : columns.capped;
    }
    if (!first) continue;
    for (int month = 1; month <= 12; ++month) {
      const auto& prices = table.months[static_cast<std::size_t>(month - 1)];
      std::optional<double> price = prices.at(*first);
      if (!price && second) price = prices.at(*second);
      if (!price) continue;
      // The host keeps prices as 32-bit floats; nothing near their limit is a fuel price.
      if (!(*price >= 0 && *price < kHighestPrice)) {
        throw ENavColumnsError("the price " + std::to_string(*price) + " for " + category.megnev +
                               " in month " + std::to_string(month) + " is not a fuel price");
      }
      haviarak[month].*category.price = static_cast<float>(*price);
    }
  }
  return haviarak;
}

}  // namespace netupdate::nav
