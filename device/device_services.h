#pragma once
// Points the lower folders' hooks (the launch flow, the login flow, the game loop, the view
// behaviour's click sounds) at the device layer: the SDK manager, the audio manager, the
// version code and the API level.
namespace DeviceServices {
void Install();
}
