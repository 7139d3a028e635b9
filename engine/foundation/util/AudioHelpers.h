#pragma once
// Byte order, PCM plane and DSD byte helpers in one include.
#include "engine/foundation/util/ByteOrder.h"
#include "engine/foundation/util/DsdHelpers.h"
#include "engine/foundation/util/SampleHelpers.h"
