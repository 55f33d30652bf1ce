// The kinds of class and the function types through which modules hand their classes to
// the object model.
#pragma once

class QORBaseUnknown;
typedef QORBaseUnknown IUnknown;

enum ENUMTypeOfClass { ENUMTypeOfClass_Interface = 0, ENUMTypeOfClass_Implementation = 1 };

/// An exported interface function: turns an implementation object into an interface pointer.
typedef IUnknown* (*QORInterfaceFunction)(QORBaseUnknown* object, QORBaseUnknown* outer);
/// A creation callback: a new instance without a reference of its own, or null.
typedef QORBaseUnknown* (*QORCreationFunction)();
/// A condition on a registration; null means always.
typedef int (*QORConditionFunction)(QORBaseUnknown* object);
