// Makes PLM objects in memory, the way the platform's session would hand them out.
// Each function answers the object's QORBaseUnknown with one reference.
#pragma once

#include "QORBaseUnknown.h"
#include "QOROmxSR.h"
#include "QORUnicodeString.h"

namespace QORPLMObjectFactory {

// A reference that is a component with an identificator for `physicalId`.
QOROmxSR<QORBaseUnknown> MakeReference(const QORUnicodeString& physicalId);
// An occurrence of `reference` (which may be null: the occurrence then leads nowhere).
QOROmxSR<QORBaseUnknown> MakeOccurrence(QORBaseUnknown* reference);
// An instance of `reference` (which may be null).
QOROmxSR<QORBaseUnknown> MakeInstance(QORBaseUnknown* reference);
// One object that is an occurrence of `occurrenceOf` and an instance of `instanceOf`.
QOROmxSR<QORBaseUnknown> MakeOccurrenceAndInstance(QORBaseUnknown* occurrenceOf,
                                                   QORBaseUnknown* instanceOf);
// An object that is no reference, occurrence or instance.
QOROmxSR<QORBaseUnknown> MakePlainObject();
// A reference without the component interface.
QOROmxSR<QORBaseUnknown> MakeReferenceWithoutComponent();
// A reference whose component gives no identificator.
QOROmxSR<QORBaseUnknown> MakeComponentWithoutIdentificator();
// A reference whose identificator cannot tell its physical identifier.
QOROmxSR<QORBaseUnknown> MakeReferenceWithFailingIdentificator();

}  // namespace QORPLMObjectFactory
