#pragma once
// The script download manager, registered as "DownloadManager" at start-up.
#include "core/base.h"

namespace ClientFramework {
class DownloadManager : public Manager {};
}  // namespace ClientFramework
