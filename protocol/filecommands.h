// File download, upload and directory listing.
#pragma once

#include "kvxprotocol.h"
