// The space the installation needs on the target drive.
#pragma once

#include <cstdint>

// 3 clusters + every size of SizeTable rounded up to whole clusters + the largest of them +
// AppendedLength. Sums that would pass 2,147,483,647 stay there, the most a drive reports.
int32_t RequiredSpace(int32_t clusterEstimate);
