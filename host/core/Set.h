// TSet: a small set of enumeration values (options, states, shift states), the
// counterpart of the host language's `set of` types.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace korva::host {

/// A set of up to 64 values of the enumeration E (whose values are 0 ... 63).
template <typename E> class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds enumeration values");

public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> values) {
    for (E v : values) FBits |= Bit(v);
  }

  static constexpr TSet FromBits(std::uint64_t bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  constexpr std::uint64_t Bits() const { return FBits; }

  constexpr bool Contains(E v) const { return (FBits & Bit(v)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TSet& Include(E v) {
    FBits |= Bit(v);
    return *this;
  }
  constexpr TSet& Exclude(E v) {
    FBits &= ~Bit(v);
    return *this;
  }

  /// Union, difference and intersection, as `+`, `-` and `*` of the host language.
  friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.FBits & ~b.FBits); }
  friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.FBits & b.FBits); }
  friend constexpr TSet operator+(TSet a, E v) { return a.Include(v); }
  friend constexpr TSet operator-(TSet a, E v) { return a.Exclude(v); }
  constexpr TSet& operator+=(TSet b) { return *this = *this + b; }
  constexpr TSet& operator-=(TSet b) { return *this = *this - b; }
  constexpr TSet& operator+=(E v) { return Include(v); }
  constexpr TSet& operator-=(E v) { return Exclude(v); }
  friend constexpr bool operator==(TSet a, TSet b) = default;
  /// True when every member of `a` is in `b` (`a <= b`).
  friend constexpr bool operator<=(TSet a, TSet b) { return (a.FBits & ~b.FBits) == 0; }

private:
  static constexpr std::uint64_t Bit(E v) {
    return std::uint64_t{1} << static_cast<unsigned>(v);
  }
  std::uint64_t FBits = 0;
};

} // namespace korva::host
