#pragma once

#include <QList>

#include "model/parameter_value.h"

namespace oskro {

class DeviceParameter;

// What a kind tells the settings editors about one of its nodes beyond the node's own
// fields. Nodes without hints are editable, and their value lists store positions.
struct ParameterHints {
  // Shown greyed out with everything below it: the kind does not store the setting.
  bool editable = true;
  // The texts of an integer node's value list are the values themselves (a baud rate
  // of "500"): a choice stores that number, not its position.
  bool choicesAreNumbers = false;
  // The members of an enumeration node, in the order of its value list texts.
  QList<EnumMember> enumMembers;
};

// Gives the node its hints, for as long as the node lives.
void setParameterHints(const DeviceParameter* node, ParameterHints hints);
// Drops the node's hints; a node calls it when it goes away.
void forgetParameterHints(const DeviceParameter* node);
// The node's hints; the defaults for a node that was given none.
ParameterHints parameterHints(const DeviceParameter* node);

}  // namespace oskro
