// Equality of scan options: true when all 18 fields are equal, as the
// converters compare a profile's options with the preset of its level.
#pragma once

#include <profile_store_schema/structures.h>

namespace vzm {
namespace profile_store {

inline bool operator==(const AvScanSettings& a, const AvScanSettings& b) noexcept
{
    return a.scanArchives == b.scanArchives && a.tryDeleteContainer == b.tryDeleteContainer &&
           a.scanSfx == b.scanSfx && a.scanPacked == b.scanPacked &&
           a.scanMailBases == b.scanMailBases && a.scanPlainMail == b.scanPlainMail &&
           a.scanOLE == b.scanOLE &&
           a.treatMultiplePackedAsMalware == b.treatMultiplePackedAsMalware &&
           a.detectFilter == b.detectFilter &&
           a.enablePackedObjectsSizeLimit == b.enablePackedObjectsSizeLimit &&
           a.packedObjectsSizeLimit == b.packedObjectsSizeLimit &&
           a.enableObjectScanTimeLimit == b.enableObjectScanTimeLimit &&
           a.objectScanTimeLimit == b.objectScanTimeLimit &&
           a.enableHeuristic == b.enableHeuristic && a.heuristicLevel == b.heuristicLevel &&
           a.maxRecursionDepth == b.maxRecursionDepth &&
           a.stopProcessingOnFirstDetect == b.stopProcessingOnFirstDetect && a.nmrMode == b.nmrMode;
}

inline bool operator!=(const AvScanSettings& a, const AvScanSettings& b) noexcept
{
    return !(a == b);
}

} // namespace profile_store
} // namespace vzm
