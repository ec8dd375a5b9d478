// The six method definition records the plug-in exports and registers, in registration order.
#pragma once

#include "host/zova_types.h"

ZOVA_EXPORT extern ZOVAmethodDefinition EncodeBase64Method;
ZOVA_EXPORT extern ZOVAmethodDefinition DecodeBase64Method;
ZOVA_EXPORT extern ZOVAmethodDefinition EncodeQuotedPrintableMethod;
ZOVA_EXPORT extern ZOVAmethodDefinition DecodeQuotedPrintableMethod;
ZOVA_EXPORT extern ZOVAmethodDefinition EncodeURLComponentMethod;
ZOVA_EXPORT extern ZOVAmethodDefinition DecodeURLComponentMethod;
