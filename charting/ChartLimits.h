#pragma once
// What a playable chart may hold, for the game that plays levels and for every chart maker.

namespace charting {

inline constexpr int kMinBpm = 20;
inline constexpr int kMaxBpm = 400;
// The track's five lanes: a note's lane is its `midi` − 2, so 0..4 lie on x −2..2.
inline constexpr int kFirstLaneMidi = 0;
inline constexpr int kLastLaneMidi = 4;

} // namespace charting
