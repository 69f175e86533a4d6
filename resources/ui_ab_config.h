#pragma once
// One entry of the UI bundle tables: id, bundle name and asset name.
#include <cstdint>
#include <string>
#include <utility>

namespace ClientFramework {

class UIABConfigClass {
public:
    UIABConfigClass(int32_t id, std::string abName, std::string assetName)
        : m_iID(id), m_sABName(std::move(abName)), m_sAssetName(std::move(assetName)) {}

    int32_t ID() const { return m_iID; }
    const std::string& ABName() const { return m_sABName; }
    const std::string& AssetName() const { return m_sAssetName; }

private:
    int32_t m_iID;
    std::string m_sABName;
    std::string m_sAssetName;
};

}  // namespace ClientFramework
