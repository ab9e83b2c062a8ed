#pragma once

#include "Base.h"
#include "BasePrivate.h"
