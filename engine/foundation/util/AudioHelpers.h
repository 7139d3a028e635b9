#pragma once
// Byte order, PCM plane and DSD byte helpers in one include.
#include "util/ByteOrder.h"
#include "util/DsdHelpers.h"
#include "util/SampleHelpers.h"
