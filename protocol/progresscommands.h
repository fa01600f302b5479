// Long operations that report progress.
#pragma once

#include "kvxprotocol.h"
