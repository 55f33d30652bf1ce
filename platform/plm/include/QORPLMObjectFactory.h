// Makes PLM objects in memory, the way the platform's session would hand them out.
// Each function answers the object's QORBaseUnknown with one reference.
#pragma once

#include "QORBaseUnknown.h"
#include "QORPlatformExport.h"
#include "QOROmxSR.h"
#include "QORUnicodeString.h"

namespace QORPLMObjectFactory {

/// A reference that is a component with an identificator for `physicalId`.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeReference(const QORUnicodeString& physicalId);
/// An occurrence of `reference` (which may be null: the occurrence then leads nowhere).
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeOccurrence(QORBaseUnknown* reference);
/// An instance of `reference` (which may be null).
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeInstance(QORBaseUnknown* reference);
/// One object that is an occurrence of `occurrenceOf` and an instance of `instanceOf`.
QOR_PLATFORM_API QOROmxSR<QORBaseUnknown> MakeOccurrenceAndInstance(QORBaseUnknown* occurrenceOf,
                                                                    QORBaseUnknown* instanceOf);

}  // namespace QORPLMObjectFactory
