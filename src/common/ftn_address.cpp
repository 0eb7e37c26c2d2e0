#include "common/ftn_address.h"
