#pragma once
// Installs what the launch folder offers the rest of the client: the launcher scenes, the
// component types of its panels, the mirror downloader as the download manager's downloader,
// the local panels of the update component and the logo panel's closing.
namespace LaunchFlow {
void Install();
}
