#include "Kit.h"

#include <array>

namespace vantrel::loops {

namespace {

// clang-format off
constexpr std::array<Kit, 7> kKits{{
    // acoustic: round kick, crisp snare, bright hats, live room
    {150, 52, 0.030f, 0.16f, 0.35f, 1.6f,  190, 0.060f, 0.15f, 9000,  0.55f,  1.00f, 7000, 0.045f, 0.25f,
     95, 0.22f,  420, 1.6f,  0.22f, 0.80f, 16000, 4.0f, 0.08f},
    // vintage: tight dry kick, fat short snare, dull hats, small room
    {120, 55, 0.025f, 0.12f, 0.20f, 1.3f,  175, 0.050f, 0.11f, 6500,  0.65f,  0.90f, 6000, 0.035f, 0.18f,
     105, 0.16f, 360, 1.2f,  0.12f, 0.70f, 11000, 3.0f, 0.10f},
    // eight-oh-eight: long boomy sine kick, thin snare, sharp hats
    {110, 46, 0.045f, 0.50f, 0.10f, 1.2f,  220, 0.045f, 0.13f, 11000, 0.45f,  1.10f, 7500, 0.030f, 0.22f,
     85, 0.30f,  480, 1.4f,  0.08f, 0.72f, 18000, 0.0f, 0.00f},
    // nine-oh-nine: punchy driven kick, noisy snare, bright open hats
    {190, 50, 0.020f, 0.22f, 0.45f, 2.2f,  200, 0.050f, 0.15f, 12000, 0.40f,  1.25f, 8000, 0.040f, 0.20f,
     100, 0.20f, 500, 1.5f,  0.10f, 0.76f, 18000, 0.0f, 0.00f},
    // jazz: high-tuned open kick, soft snare, warm ride, big room
    {95,  62, 0.020f, 0.20f, 0.15f, 1.0f,  230, 0.070f, 0.17f, 7500,  0.55f,  0.95f, 6500, 0.050f, 0.30f,
     120, 0.25f, 330, 1.8f,  0.28f, 0.82f, 13000, 6.0f, 0.12f},
    // break: crunchy driven kick and snare, grainy hats
    {160, 55, 0.025f, 0.14f, 0.40f, 3.0f,  185, 0.055f, 0.14f, 8000,  0.60f,  1.05f, 6500, 0.040f, 0.20f,
     100, 0.18f, 400, 1.3f,  0.15f, 0.74f, 9500,  2.0f, 0.10f},
    // latin: dry kick, bright high toms, crisp percussion
    {140, 58, 0.025f, 0.13f, 0.25f, 1.4f,  210, 0.050f, 0.12f, 9000,  0.50f,  1.10f, 7000, 0.040f, 0.20f,
     130, 0.18f, 450, 1.4f,  0.16f, 0.76f, 15000, 3.0f, 0.10f},
}};
// clang-format on

}  // namespace

const Kit& kitAt(int index) {
    if (index < 0 || index >= static_cast<int>(kKits.size())) return kKits[0];
    return kKits[static_cast<std::size_t>(index)];
}

}  // namespace vantrel::loops
