#include "crypto/des_file.h"
