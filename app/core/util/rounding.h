#pragma once

#include "platform/rounding.h"

namespace tornel {

using platform::roundedRatio;

}  // namespace tornel
