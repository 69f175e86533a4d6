#pragma once
// The project layers the model views and shadows rely on. A world that does not name one yet
// gets it in a fixed slot, so content can name the same numbers.
namespace ModelLayers {
inline constexpr int kCharacter = 9, kShadowCaster = 10, kShadowReceive = 11, kUI2 = 12, kUIRT = 13;
int Character();
int ShadowCaster();
int ShadowReceive();
int UI2();
int UIRT();
}  // namespace ModelLayers
