// Points, sizes and rectangles of the drawing layer, and the rectangle helpers that
// drawing code calls in the GDI style.
#pragma once

#include <algorithm>

namespace korva::host {

/// A point in pixels.
struct TPoint {
  int X = 0;
  int Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

/// A width (`cx`) and a height (`cy`) in pixels.
struct TSize {
  int cx = 0;
  int cy = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

/// A rectangle: Left and Top inside, Right and Bottom outside (exclusive), so a
/// rectangle is `Right - Left` pixels wide. Empty when Right <= Left or Bottom <= Top.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(int X, int Y) { return {X, Y}; }
constexpr TRect Rect(int Left, int Top, int Right, int Bottom) {
  return {Left, Top, Right, Bottom};
}
/// The rectangle of the given size with its top-left corner at (Left, Top).
constexpr TRect Bounds(int Left, int Top, int Width, int Height) {
  return {Left, Top, Left + Width, Top + Height};
}

/// True when the rectangle holds no pixel (Right <= Left or Bottom <= Top).
constexpr bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }

/// True when P lies inside R (Right and Bottom exclusive).
constexpr bool PtInRect(const TRect& R, TPoint P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

/// Grows R by DX on the left and right and by DY on the top and bottom (negative values
/// shrink it). Always succeeds.
constexpr bool InflateRect(TRect& R, int DX, int DY) {
  R.Left -= DX;
  R.Right += DX;
  R.Top -= DY;
  R.Bottom += DY;
  return true;
}

/// Moves R by (DX, DY). Always succeeds.
constexpr bool OffsetRect(TRect& R, int DX, int DY) {
  R.Left += DX;
  R.Right += DX;
  R.Top += DY;
  R.Bottom += DY;
  return true;
}

/// Dst := the common part of A and B. When they do not overlap, Dst is (0, 0, 0, 0) and
/// the result is false.
constexpr bool IntersectRect(TRect& Dst, const TRect& A, const TRect& B) {
  TRect r{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
          std::min(A.Bottom, B.Bottom)};
  if (IsRectEmpty(r)) {
    Dst = {};
    return false;
  }
  Dst = r;
  return true;
}

/// Dst := the smallest rectangle holding A and B; an empty rectangle counts as nothing.
/// The result is false (and Dst empty) when both are empty.
constexpr bool UnionRect(TRect& Dst, const TRect& A, const TRect& B) {
  if (IsRectEmpty(A)) {
    Dst = IsRectEmpty(B) ? TRect{} : B;
    return !IsRectEmpty(B);
  }
  if (IsRectEmpty(B)) {
    Dst = A;
    return true;
  }
  Dst = {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
         std::max(A.Bottom, B.Bottom)};
  return true;
}

/// Dst := A minus B where the difference is still a rectangle: B must cover A completely
/// across one axis and reach one edge of A. Otherwise Dst is A unchanged. The result is
/// false when Dst is empty (B covered all of A).
constexpr bool SubtractRect(TRect& Dst, const TRect& A, const TRect& B) {
  TRect r = A;
  TRect common;
  if (IsRectEmpty(A)) {
    Dst = {};
    return false;
  }
  if (IntersectRect(common, A, B)) {
    if (common == A) {
      Dst = {};
      return false;
    }
    if (common.Top == A.Top && common.Bottom == A.Bottom) { // B spans A vertically
      if (common.Left == A.Left)
        r.Left = common.Right;
      else if (common.Right == A.Right)
        r.Right = common.Left;
    } else if (common.Left == A.Left && common.Right == A.Right) { // spans horizontally
      if (common.Top == A.Top)
        r.Top = common.Bottom;
      else if (common.Bottom == A.Bottom)
        r.Bottom = common.Top;
    }
  }
  Dst = r;
  return true;
}

/// True when A and B have the same four coordinates.
constexpr bool EqualRect(const TRect& A, const TRect& B) { return A == B; }

} // namespace korva::host
