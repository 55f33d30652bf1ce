// Identities of the PLM navigation and identification interfaces.
#include "QORIAdpPLMIdentificator.h"
#include "QORIPLMComponent.h"
#include "QORIPLMNavInstance.h"
#include "QORIPLMNavOccurrence.h"
#include "QORIPLMNavReference.h"
#include "QORInterfaceMeta.h"

namespace {

// The five identifiers differ only in their last byte, 0x01 to 0x05, and must stay distinct: an
// object that is both occurrence and instance picks the part to return by IID, so a shared value
// would hand out the occurrence part to a caller asking for the instance.
constexpr IID kIID_QORIPLMNavReference = {
    0x7c2e4a01, 0x93d1, 0x4b5e, {0xa1, 0x10, 0x6d, 0x2f, 0x84, 0x0b, 0x31, 0x01}};
constexpr IID kIID_QORIPLMNavOccurrence = {
    0x7c2e4a01, 0x93d1, 0x4b5e, {0xa1, 0x10, 0x6d, 0x2f, 0x84, 0x0b, 0x31, 0x02}};
constexpr IID kIID_QORIPLMNavInstance = {
    0x7c2e4a01, 0x93d1, 0x4b5e, {0xa1, 0x10, 0x6d, 0x2f, 0x84, 0x0b, 0x31, 0x03}};
constexpr IID kIID_QORIPLMComponent = {
    0x7c2e4a01, 0x93d1, 0x4b5e, {0xa1, 0x10, 0x6d, 0x2f, 0x84, 0x0b, 0x31, 0x04}};
constexpr IID kIID_QORIAdpPLMIdentificator = {
    0x7c2e4a01, 0x93d1, 0x4b5e, {0xa1, 0x10, 0x6d, 0x2f, 0x84, 0x0b, 0x31, 0x05}};

}  // namespace

// PLM objects keep the address of what ClassId() returns, so the IID behind it has to outlive
// them.
QOR_DEFINE_INTERFACE_IDENTITY(QORIPLMNavReference, kIID_QORIPLMNavReference)
QOR_DEFINE_INTERFACE_IDENTITY(QORIPLMNavOccurrence, kIID_QORIPLMNavOccurrence)
QOR_DEFINE_INTERFACE_IDENTITY(QORIPLMNavInstance, kIID_QORIPLMNavInstance)
QOR_DEFINE_INTERFACE_IDENTITY(QORIPLMComponent, kIID_QORIPLMComponent)
QOR_DEFINE_INTERFACE_IDENTITY(QORIAdpPLMIdentificator, kIID_QORIAdpPLMIdentificator)
