// The one list of host bindings: every service the plug-in can reach, one line each. Expanded by macros into
// the exported bindings, the linker's export list, the host-interface reference and the tests' expectations.
//
// ZOVA_BINDING(kind, result, name, key, parameters)
//   kind        Plain  look the key up once, cache it, forward the call, return the zero of `result` while unanswered
//               Gated  a registration that first rewrites the definition's method array for hosts older than 5.9
//               Own    a binding with a body of its own (host/own_bindings.h); key and cache slot as for Plain
//               Local  computes its result in the plug-in; no key, no slot, no host call (host/local_functions.h)
//   result      the C++ result type: void (no result), unsigned char (a truth value: the low 8 bits of the service's
//               word, zero-extended), double (passed back unchanged), anything else a 32-bit word passed back unchanged
//   name        the exported C++ name; overloads are told apart by their parameters
//   key         the resolver key, exact text and case
//   parameters  spelled as the demangler prints them, so that the export list can name the decorated symbols;
//               passed on in order, an unsigned char (a truth value) as a whole word with its upper 24 bits zero,
//               a double as its 64 bits unchanged, everything else as the 32-bit word it is
//
// No include guard: every includer defines ZOVA_BINDING, includes this file, and undefines it.
// clang-format off

/* Used by the plug-in's own functions */
ZOVA_BINDING(Plain, void,                       ZOVARegisterMethod,                     "PluginRegisterMethod",                   (ZOVAmethodDefinition*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVABuildString,                        "ZOVABuildString",                        (char const*, int))
ZOVA_BINDING(Plain, void,                       ZOVALockString,                         "ZOVALockString",                         (ZOVAstringStruct*))
ZOVA_BINDING(Plain, void,                       ZOVAUnlockString,                       "ZOVAUnlockString",                       (ZOVAstringStruct*))
ZOVA_BINDING(Plain, void,                       ZOVASetStringEncoding,                  "ZOVASetStringEncoding",                  (ZOVAstringStruct*, unsigned long))
ZOVA_BINDING(Plain, void*,                      ZOVALoadGlobalMethod,                   "ZOVALoadGlobalMethod",                   (char const*, char const*))

/* Registration */
ZOVA_BINDING(Gated, void,                       ZOVARegisterClass,                      "PluginRegisterClass",                    (ZOVAclassDefinition*))
ZOVA_BINDING(Gated, void,                       ZOVARegisterClassExtension,             "PluginRegisterClassExtension",           (ZOVAclassDefinition*))
ZOVA_BINDING(Gated, void,                       ZOVARegisterControl,                    "PluginRegisterControl",                  (ZOVAcontrol*))
ZOVA_BINDING(Gated, void,                       ZOVARegisterInterface,                  "PluginRegisterInterface",                (ZOVAinterfaceDefinition*))
ZOVA_BINDING(Gated, void,                       ZOVARegisterModule,                     "PluginRegisterModule",                   (ZOVAmoduleDefinition*))
ZOVA_BINDING(Plain, void,                       ZOVARegisterDBEngine,                   "PluginRegisterDBEngine",                 (ZOVAdbEngineDefinition*))
ZOVA_BINDING(Plain, void,                       ZOVARegisterDBTable,                    "PluginRegisterDBTable",                  (ZOVAdbTableDefinition*))
ZOVA_BINDING(Plain, void,                       ZOVARegisterDBCursor,                   "PluginRegisterDBCursor",                 (ZOVAdbCursorDefinition*))
ZOVA_BINDING(Local, void,                       SetClassConsoleSafe,                    nullptr,                                  (ZOVAclassDefinition*))

/* Strings and text encodings */
ZOVA_BINDING(Plain, const char*,                ZOVACString,                            "StringGetCString",                       (ZOVAstringStruct*))
ZOVA_BINDING(Plain, const char*,                ZOVAPString,                            "StringGetPString",                       (ZOVAstringStruct*))
ZOVA_BINDING(Own,   ZOVAstringStruct*,          ZOVAInterpretConstantValue,             "PluginInterpretConstantValue",           (ZOVAstringStruct*))
ZOVA_BINDING(Plain, unsigned long,              ZOVAGetStringEncoding,                  "ZOVAGetStringEncoding",                  (ZOVAstringStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVAConvertString,                      "ZOVAConvertString",                      (ZOVAstringStruct*, unsigned long))
ZOVA_BINDING(Plain, unsigned long,              ZOVAGetFontEncoding,                    "ZOVAGetFontEncoding",                    (char const*))
ZOVA_BINDING(Plain, void,                       ZOVAStripAmpersands,                    "ZOVAStripAmpersands",                    (ZOVAstringStruct**))
ZOVA_BINDING(Local, unsigned long,              ZOVAstringToOSType,                     nullptr,                                  (ZOVAstringStruct*))

/* Objects and classes */
ZOVA_BINDING(Plain, void,                       ZOVALockObject,                         "ZOVALockObject",                         (ZOVAobjectStruct*))
ZOVA_BINDING(Plain, void,                       ZOVAUnlockObject,                       "ZOVAUnlockObject",                       (ZOVAobjectStruct*))
ZOVA_BINDING(Plain, ZOVAobjectStruct*,          ZOVAnewInstance,                        "PluginNewInstance",                      (char const*))
ZOVA_BINDING(Plain, ZOVAclassRefStruct*,        ZOVAGetClassRef,                        "pluginObjectType",                       (char const*))
ZOVA_BINDING(Own,   ZOVAobjectStruct*,          ZOVAnewInstance,                        "CreateInstance",                         (ZOVAclassRefStruct*))
ZOVA_BINDING(Local, void*,                      ZOVAGetClassData,                       nullptr,                                  (ZOVAobjectStruct*, ZOVAclassDefinition*))
ZOVA_BINDING(Plain, void,                       ZOVARaiseException,                     "RuntimeRaiseException",                  (ZOVAobjectStruct*))

/* Properties and methods of objects */
ZOVA_BINDING(Plain, unsigned char,              ZOVAGetPropValue,                       "ZOVAGetPropValueInt",                    (ZOVAobjectStruct*, char const*, long*))
ZOVA_BINDING(Plain, unsigned char,              ZOVAGetPropValue,                       "ZOVAGetPropValueString",                 (ZOVAobjectStruct*, char const*, ZOVAstringStruct**))
ZOVA_BINDING(Plain, unsigned char,              ZOVAGetPropValue,                       "ZOVAGetPropValueDouble",                 (ZOVAobjectStruct*, char const*, double*))
ZOVA_BINDING(Plain, unsigned char,              ZOVAGetPropValue,                       "ZOVAGetPropValueObject",                 (ZOVAobjectStruct*, char const*, ZOVAobjectStruct**))
ZOVA_BINDING(Plain, unsigned char,              ZOVAGetPropValue,                       "ZOVAGetPropValueBool",                   (ZOVAobjectStruct*, char const*, unsigned char*))
ZOVA_BINDING(Plain, unsigned char,              ZOVASetPropValue,                       "ZOVASetPropValueInt",                    (ZOVAobjectStruct*, char const*, long))
ZOVA_BINDING(Plain, unsigned char,              ZOVASetPropValue,                       "ZOVASetPropValueString",                 (ZOVAobjectStruct*, char const*, ZOVAstringStruct*))
ZOVA_BINDING(Plain, unsigned char,              ZOVASetPropValue,                       "ZOVASetPropValueDouble",                 (ZOVAobjectStruct*, char const*, double))
ZOVA_BINDING(Plain, unsigned char,              ZOVASetPropValue,                       "ZOVASetPropValueObject",                 (ZOVAobjectStruct*, char const*, ZOVAobjectStruct*))
ZOVA_BINDING(Plain, unsigned char,              ZOVASetPropValue,                       "ZOVASetPropValueBoolean",                (ZOVAobjectStruct*, char const*, unsigned char))
ZOVA_BINDING(Plain, void*,                      ZOVALoadObjectMethod,                   "ZOVALoadObjectMethod",                   (ZOVAobjectStruct*, char const*))
ZOVA_BINDING(Plain, void*,                      ZOVAInterfaceRoutine,                   "GetInterfaceRoutine",                    (ZOVAobjectStruct*, char const*, char const*))

/* Memory blocks */
ZOVA_BINDING(Plain, ZOVAmemoryBlockStruct*,     ZOVANewMemoryBlock,                     "newMemoryBlock",                         (int))
ZOVA_BINDING(Plain, void*,                      ZOVAMemoryBlockGetPtr,                  "memoryBlockGetPtr",                      (ZOVAmemoryBlockStruct*))
ZOVA_BINDING(Plain, long,                       ZOVAMemoryBlockGetSize,                 "memoryBlockGetSize",                     (ZOVAmemoryBlockStruct*))
ZOVA_BINDING(Plain, ZOVAmemoryBlockStruct*,     ZOVAPtrToMemoryBlock,                   "PtrToMemoryBlock",                       (void*))

/* Variants */
ZOVA_BINDING(Plain, ZOVAobjectStruct*,          ZOVANewVariantString,                   "stringToVariant",                        (ZOVAstringStruct*))
ZOVA_BINDING(Plain, ZOVAobjectStruct*,          ZOVANewVariantInteger,                  "intToVariant",                           (long))
ZOVA_BINDING(Plain, ZOVAobjectStruct*,          ZOVANewVariantDouble,                   "doubleToVariant",                        (double))
ZOVA_BINDING(Plain, ZOVAobjectStruct*,          ZOVANewVariantBoolean,                  "booleanToVariant",                       (unsigned char))
ZOVA_BINDING(Plain, ZOVAobjectStruct*,          ZOVANewVariantColor,                    "colorToVariant",                         (long))

/* Arrays */
ZOVA_BINDING(Plain, long,                       ZOVAGetArrayUBound,                     "RuntimeUBound",                          (void*))
ZOVA_BINDING(Plain, long,                       ZOVAGetArrayInt,                        "RuntimeDirectReadIntArray",              (ZOVAintArrayStruct*, int))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVAGetArrayString,                     "RuntimeDirectReadStringArray",           (ZOVAstringArrayStruct*, int))
ZOVA_BINDING(Plain, ZOVAobjectStruct*,          ZOVAGetArrayObject,                     "RuntimeDirectReadObjectArray",           (ZOVAobjectArrayStruct*, int))

/* Controls and windows */
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVADefaultControlFont,                 "PluginDefaultControlFont",               ())
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVADefaultControlCaption,              "PluginDefaultControlCaption",            ())
ZOVA_BINDING(Plain, long,                       ZOVADefaultControlFontSize,             "PluginDefaultControlFontSize",           ())
ZOVA_BINDING(Own,   ZOVAobjectStruct*,          ZOVAGetEventInstance,                   "GetEventInstance",                       (ZOVAcontrolInstanceStruct*, ZOVAevent*))
ZOVA_BINDING(Local, void*,                      ZOVAGetControlData,                     nullptr,                                  (ZOVAcontrolInstanceStruct*, ZOVAcontrol*))
ZOVA_BINDING(Plain, void,                       ZOVAGetControlBounds,                   "GetControlBounds",                       (ZOVAcontrolInstanceStruct*, QX::Rect*))
ZOVA_BINDING(Plain, long,                       ZOVAGetControlVisible,                  "GetControlVisible",                      (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, unsigned char,              ZOVAGetControlEnabled,                  "ZOVAGetControlEnabled",                  (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, void,                       ZOVASetControlVisible,                  "SetControlVisible",                      (ZOVAcontrolInstanceStruct*, unsigned long))
ZOVA_BINDING(Plain, ZOVAgraphicsStruct*,        ZOVAGetControlGraphics,                 "ZOVAGetControlGraphics",                 (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, void,                       ZOVAInvalidateControl,                  "ZOVAInvalidateControl",                  (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, void,                       ZOVAInvalidateControlRect,              "ZOVAInvalidateControlRect",              (ZOVAcontrolInstanceStruct*, int, int, int, int))
ZOVA_BINDING(Plain, ZOVAwindowStruct*,          ZOVAGetControlWindow,                   "getControlWindow",                       (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, void,                       ZOVASetControlEnabled,                  "controlEnabledSetter",                   (ZOVAcontrolInstanceStruct*, long, unsigned char))
ZOVA_BINDING(Plain, long,                       ZOVAGetControlPosition,                 "ctlPosGetter",                           (ZOVAcontrolInstanceStruct*, long))
ZOVA_BINDING(Plain, void,                       ZOVASetControlPosition,                 "ctlPosSetter",                           (ZOVAcontrolInstanceStruct*, long, long))
ZOVA_BINDING(Plain, void,                       ZOVASetAccelerator,                     "ZOVASetAccelerator",                     (ZOVAcontrolInstanceStruct*, ZOVAstringStruct*))
ZOVA_BINDING(Plain, long,                       ZOVAGetTabPanelVisible,                 "GetTabPanelVisible",                     (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, unsigned char,              ZOVAGetControlFocus,                    "ZOVAGetControlFocus",                    (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, void,                       ZOVASetControlFocus,                    "ZOVASetControlFocus",                    (ZOVAcontrolInstanceStruct*, unsigned char))
ZOVA_BINDING(Plain, ZOVAcontrolInstanceStruct*, ZOVAGetControlParent,                   "ZOVAGetControlParent",                   (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVAGetControlName,                     "ZOVAGetControlName",                     (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, void*,                      ZOVAGetControlHandle,                   "ZOVAGetControlHandle",                   (ZOVAcontrolInstanceStruct*))
ZOVA_BINDING(Plain, unsigned char,              ZOVAIsHIViewWindow,                     "ZOVAIsHIViewWindow",                     (ZOVAwindowStruct*))
ZOVA_BINDING(Plain, void*,                      ZOVAGetWindowHandle,                    "ZOVAGetWindowHandle",                    (ZOVAwindowStruct*))

/* Graphics */
ZOVA_BINDING(Plain, void,                       GraphicsDrawLine,                       "RuntimeGraphicsDrawLine",                (ZOVAgraphicsStruct*, int, int, int, int))
ZOVA_BINDING(Plain, void,                       ZOVAGraphicsDrawString,                 "RuntimeGraphicsDrawString",              (ZOVAgraphicsStruct*, ZOVAstringStruct*, long, long, long))
ZOVA_BINDING(Plain, long,                       ZOVAGraphicsStringWidth,                "RuntimeGraphicsStringWidth",             (ZOVAgraphicsStruct*, ZOVAstringStruct*))
ZOVA_BINDING(Plain, long,                       ZOVAGraphicsStringHeight,               "RuntimeGraphicsStringHeight",            (ZOVAgraphicsStruct*, ZOVAstringStruct*, long))
ZOVA_BINDING(Plain, long,                       ZOVAGraphicsTextHeight,                 "RuntimeGraphicsTextHeight",              (ZOVAgraphicsStruct*))
ZOVA_BINDING(Plain, long,                       ZOVAGraphicsTextAscent,                 "RuntimeGraphicsTextAscent",              (ZOVAgraphicsStruct*))
ZOVA_BINDING(Plain, void,                       ZOVAGetGraphicsFontStyle,               "ZOVAGetGraphicsFontStyle",               (ZOVAgraphicsStruct*, ZOVAfontStyle*))
ZOVA_BINDING(Plain, void,                       ZOVASetGraphicsStyle,                   "ZOVASetGraphicsStyle",                   (ZOVAgraphicsStruct*, ZOVAfontStyle*))
ZOVA_BINDING(Plain, void,                       ZOVAGetGraphicsOrigin,                  "ZOVAGetGraphicsOrigin",                  (ZOVAgraphicsStruct*, long*, long*))
ZOVA_BINDING(Plain, void,                       ZOVASetGraphicsOrigin,                  "ZOVASetGraphicsOrigin",                  (ZOVAgraphicsStruct*, long, long))
ZOVA_BINDING(Plain, void*,                      ZOVAGraphicsDC,                         "ZOVAGraphicsDC",                         (ZOVAgraphicsStruct*))
ZOVA_BINDING(Plain, void*,                      ZOVAGraphicsGdkDrawable,                "ZOVAGraphicsGdkDrawable",                (ZOVAgraphicsStruct*))
ZOVA_BINDING(Plain, void,                       ZOVADrawPicturePrimitive,               "ZOVADrawPicturePrimitive",               (ZOVAgraphicsStruct*, ZOVApictureStruct*, QX::Rect const*, int))

/* Pictures */
ZOVA_BINDING(Plain, ZOVApictureStruct*,         ZOVANewPicture,                         "newPicture",                             (long, long, long))
ZOVA_BINDING(Plain, ZOVApictureStruct*,         ZOVABuildPictureFromBuffer,             "ZOVABuildPictureFromBuffer",             (long, long, QXPixelType, void*, long))
ZOVA_BINDING(Plain, ZOVApictureStruct*,         ZOVABuildPictureFromGWorld,             "ZOVABuildPictureFromGWorld",             (void*, unsigned char))
ZOVA_BINDING(Plain, ZOVApictureStruct*,         ZOVABuildPictureFromPictureDescription, "ZOVABuildPictureFromPictureDescription", (ZOVApictureDescription*, unsigned char))
ZOVA_BINDING(Plain, void,                       ZOVALockPictureDescription,             "lockPictureDescription",                 (ZOVApictureStruct*, ZOVApictureDescription*))
ZOVA_BINDING(Plain, unsigned char,              ZOVALockPictureDescription,             "ZOVALockPictureDescription",             (ZOVApictureStruct*, ZOVApictureDescription*, long))
ZOVA_BINDING(Plain, void,                       ZOVAUnlockPictureDescription,           "unlockPictureDescription",               (ZOVApictureStruct*))
ZOVA_BINDING(Plain, void,                       ZOVAPictureClearCache,                  "ZOVAPictureClearCache",                  (ZOVApictureStruct*))
ZOVA_BINDING(Plain, ZOVAgraphicsStruct*,        ZOVAGetPictureGraphics,                 "pluginPictureGraphicsGetter",            (ZOVApictureStruct*))
ZOVA_BINDING(Plain, ZOVApictureStruct*,         ZOVAGetPictureMask,                     "ZOVAGetPictureMask",                     (ZOVApictureStruct*, unsigned char))

/* Sounds. The host interface fixes no keys for these two, so the plug-in chose one each, after the picture pair
   above whose lock and unlock take the same arguments and return nothing: "lockSoundDescription" and
   "unlockSoundDescription". A host offers the two services under exactly these texts. */
ZOVA_BINDING(Plain, void,                       ZOVALockSoundDescription,               "lockSoundDescription",                   (ZOVAsoundStruct*, ZOVAsoundDescription*))
ZOVA_BINDING(Plain, void,                       ZOVAUnlockSoundDescription,             "unlockSoundDescription",                 (ZOVAsoundStruct*))

/* Sockets */
ZOVA_BINDING(Plain, void,                       ZOVAMarkSocketUsage,                    "PluginMarkSocketUsage",                  ())
ZOVA_BINDING(Plain, void,                       ZOVASocketConnect,                      "socketDirectConnect",                    (ZOVAsocketStruct*, ZOVAstringStruct*, int))
ZOVA_BINDING(Plain, void,                       ZOVASocketListen,                       "pluginSocketListen",                     (ZOVAsocketStruct*))
ZOVA_BINDING(Plain, void,                       ZOVASocketClose,                        "socketClose",                            (ZOVAsocketStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVASocketReadAll,                      "pluginSocketReadAll",                    (ZOVAsocketStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVASocketRead,                         "pluginSocketRead",                       (ZOVAsocketStruct*, int))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVASocketLookahead,                    "pluginSocketLookahead",                  (ZOVAsocketStruct*, int))
ZOVA_BINDING(Plain, void,                       ZOVASocketWrite,                        "SocketWrite",                            (ZOVAsocketStruct*, ZOVAstringStruct*))
ZOVA_BINDING(Plain, long,                       ZOVASocketLastErrorCode,                "socketLastErrorCode",                    (ZOVAsocketStruct*, int))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVASocketLocalAddressGetter,           "socketLocalAddressGetter",               (ZOVAsocketStruct*))
ZOVA_BINDING(Plain, void,                       ZOVASocketPoll,                         "socketPoll",                             (ZOVAsocketStruct*))
ZOVA_BINDING(Plain, long,                       ZOVASocketGetEvents,                    "socketGetEvents",                        (ZOVAsocketStruct*, int))

/* Databases and data sources */
ZOVA_BINDING(Plain, ZOVAdbCursorStruct*,        ZOVAdbCursorFromDBCursor,               "ZOVAdbCursorFromDBCursor",               (dbCursor*, ZOVAdbCursorDefinition*))
ZOVA_BINDING(Plain, ZOVAdbDatabaseStruct*,      ZOVAdbDatabaseFromDBDatabase,           "ZOVAdbDatabaseFromDBDatabase",           (dbDatabase*, ZOVAdbEngineDefinition*))
ZOVA_BINDING(Plain, void,                       ZOVAConstructDBDatabase,                "ZOVAConstructDBDatabase",                (ZOVAdbDatabaseStruct*, dbDatabase*, ZOVAdbEngineDefinition*))
ZOVA_BINDING(Plain, dbDatabase*,                ZOVAGetDBFromZOVAdbDatabase,            "ZOVAGetDBFromZOVAdbDatabase",            (ZOVAdbDatabaseStruct*))
ZOVA_BINDING(Plain, dbCursor*,                  ZOVAGetCursorFromZOVAdbCursor,          "ZOVAGetCursorFromZOVAdbCursor",          (ZOVAdbCursorStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVAGetDBHost,                          "ZOVAGetDBHost",                          (ZOVAdbDatabaseStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVAGetDBDatabaseName,                  "ZOVAGetDBDatabaseName",                  (ZOVAdbDatabaseStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVAGetDBUserName,                      "ZOVAGetDBUserName",                      (ZOVAdbDatabaseStruct*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVAGetDBPassword,                      "ZOVAGetDBPassword",                      (ZOVAdbDatabaseStruct*))
ZOVA_BINDING(Plain, void,                       ZOVASetDBIsConnected,                   "ZOVASetDBIsConnected",                   (ZOVAdbDatabaseStruct*, unsigned char))
ZOVA_BINDING(Plain, void,                       ZOVARegisterDataSourceInterface,        "RegisterDataSourceInterface",            (char const*, void (*)()))
ZOVA_BINDING(Plain, void,                       ZOVARegisterDataSource,                 "RegisterDataSource",                     (char const*, ZOVAdbDatabaseStruct* (*)(char*, int)))
ZOVA_BINDING(Plain, void,                       ZOVADesignAddDataSource,                "DesignAddDataSource",                    (char const*, char const*, char*, int))
ZOVA_BINDING(Plain, unsigned long,              ZOVADBConnectionDialogCreate,           "ZOVADBConnectionDialogCreate",           ())
ZOVA_BINDING(Plain, void,                       ZOVADBConnectionDialogAddField,         "ZOVADBConnectionDialogAddField",         (unsigned long, ZOVAstringStruct*, ZOVAstringStruct*, unsigned char))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVADBConnectionDialogShow,             "ZOVADBConnectionDialogShow",             (unsigned long, ZOVAstringStruct*))
ZOVA_BINDING(Plain, void,                       ZOVADBConnectionDialogDelete,           "ZOVADBConnectionDialogDelete",           (unsigned long))

/* Environment */
ZOVA_BINDING(Plain, unsigned char,              ZOVAinRuntime,                          "ZOVAinRuntime",                          ())
ZOVA_BINDING(Plain, unsigned char,              ZOVAInDebugMode,                        "ZOVAInDebugMode",                        ())
ZOVA_BINDING(Plain, double,                     ZOVAGetQXVersion,                       "ZOVAGetQXVersion",                       ())
ZOVA_BINDING(Plain, void,                       ZOVAYieldToQX,                          "ZOVAYieldToQX",                          ())
ZOVA_BINDING(Plain, ZOVAfolderItemStruct*,      ZOVAGetProjectFolder,                   "ZOVAGetProjectFolder",                   ())
ZOVA_BINDING(Plain, ZOVAfolderItemStruct*,      ZOVAFolderItemFromPath,                 "FolderItemFromPath",                     (char const*))
ZOVA_BINDING(Plain, ZOVAstringStruct*,          ZOVApathFromFolderItem,                 "ZOVApathFromFolderItem",                 (ZOVAfolderItemStruct*))
ZOVA_BINDING(Plain, void,                       ZOVAMessageBox,                         "RuntimeMsgBox",                          (ZOVAstringStruct*))

// clang-format on
