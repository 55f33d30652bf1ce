// PLM objects that are broken on purpose, to test how their users fail, and objects that
// count their references. Each function answers the object's QORBaseUnknown with one
// reference. For tests only; not installed.
#pragma once

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORPlatformExport.h"
#include "QORUnicodeString.h"

// How often a counted object's references were taken and given back: the object's, its
// interfaces' and its identificator's together.
struct QORPLMReferenceCounts {
  long addRefs = 0;
  long releases = 0;
};

namespace QORPLMTestObjects {

// An object that is no reference, occurrence or instance.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakePlainObject();
// A reference without the component interface.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeReferenceWithoutComponent();
// A reference whose component gives no identificator.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeComponentWithoutIdentificator();
// A reference whose identificator cannot tell its physical identifier.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeReferenceWithFailingIdentificator();

// The shapes of a counted object: sound, or broken at one step of reading its physical id.
enum class Shape {
  kReference,
  // An occurrence of a reference made alike, which the occurrence alone holds.
  kOccurrence,
  kPlain,
  kReferenceWithoutComponent,
  kComponentWithoutIdentificator,
  kFailingIdentificator,
};

// An object of `shape` whose identificator, if any, tells `physicalId`, counting every AddRef
// and Release into `counts`, which must outlive it. When `lends` it lends its interfaces, its
// identificator and its id's text, as the factory's objects do; else it gives them only with
// a reference or as a copy, as a component that cannot lend does.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeCountedObject(Shape shape,
                                                            const QORUnicodeString& physicalId,
                                                            bool lends,
                                                            QORPLMReferenceCounts& counts);

}  // namespace QORPLMTestObjects
