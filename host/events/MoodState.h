/*
 * Sorts an average intensity into one of three moods when a MoodState is built.
 */
#pragma once

namespace qv {

// The values do not rise with intensity: medium is 2 and high is 1, so compare by name, not with <
// or >.
enum class MoodIntensity { LowIntensity = 0, HighIntensity = 1, MediumIntensity = 2 };

// Above 0.6 high, below 0.4 low, 0.4 to 0.6 inclusive medium.
struct MoodState {
    // NaN fails both comparisons and so comes out as medium.
    explicit MoodState(float averageIntensity)
        : AverageIntensity(averageIntensity),
          CurrentMood(averageIntensity > 0.6f   ? MoodIntensity::HighIntensity
                      : averageIntensity < 0.4f ? MoodIntensity::LowIntensity
                                                : MoodIntensity::MediumIntensity) {}

    float AverageIntensity;
    MoodIntensity CurrentMood;
};

} // namespace qv
