// What the module's two classes take from the module file: their meta-classes.
#pragma once

class QORMetaClass;

QORMetaClass* QORHvkWebMetaClassOfModelVersionService();
QORMetaClass* QORHvkWebMetaClassOfWebManager();
