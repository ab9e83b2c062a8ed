#pragma once

#include "Low.h"
#include "Top.h"
