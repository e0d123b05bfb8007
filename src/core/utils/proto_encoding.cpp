/*
 * Serialises and parses protobuf messages so that unknown fields stay grouped by field number,
 * each number in the order it first appeared. This applies through nested groups and every set
 * sub-message. setGrouped tests one set and groupSet reorders one. The public helpers walk
 * sub-messages through reflection via forEachSubMessage. serialize reorders only a private copy,
 * and parse groups right after reading, so an unchanged parsed message is written without copying.
 */
#include "core/utils/proto_encoding.h"

#include <google/protobuf/unknown_field_set.h>

#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace oskro::proto {

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// True when each number's occurrences form one contiguous run, recursively. A number is marked
// finished once a different number follows it, and meeting it again fails the test. For example
// 5,5,7 passes, while in 5,7,5 the number 5 is finished at 7, so the second 5 fails.
bool setGrouped(const UnknownFieldSet& set) {
  std::unordered_set<int> finished;
  for (int i = 0; i < set.field_count(); ++i) {
    const UnknownField& field = set.field(i);
    if (i > 0 && set.field(i - 1).number() != field.number()) {
      finished.insert(set.field(i - 1).number());
      if (finished.count(field.number()) != 0) return false;
    }
    if (field.type() == UnknownField::TYPE_GROUP && !setGrouped(field.group())) return false;
  }
  return true;
}

// Nested groups are fixed first, so their inner order is repaired even when this level is already
// grouped.
void groupSet(UnknownFieldSet& set) {
  for (int i = 0; i < set.field_count(); ++i) {
    UnknownField* field = set.mutable_field(i);
    if (field->type() == UnknownField::TYPE_GROUP) groupSet(*field->mutable_group());
  }
  if (setGrouped(set)) return;
  // This is a stable bucketing: 5,7,5,9 becomes 5,5,7,9, and repeats of one number keep their
  // relative order.
  std::vector<std::vector<int>> byNumber;  // indexes, per number in order of first appearance
  std::unordered_map<int, size_t> slot;
  for (int i = 0; i < set.field_count(); ++i) {
    auto [it, added] = slot.try_emplace(set.field(i).number(), byNumber.size());
    if (added) byNumber.emplace_back();
    byNumber[it->second].push_back(i);
  }
  UnknownFieldSet grouped;
  for (const auto& indexes : byNumber) {
    for (int i : indexes) grouped.AddField(set.field(i));
  }
  // Replaces the set's contents with the reordered copy.
  set.Swap(&grouped);
}

// Whether a message of this kind can hold sub-messages at all; most cannot, and then
// their fields need not be listed.
bool mayHoldMessages(const google::protobuf::Descriptor& descriptor) {
  for (int i = 0; i < descriptor.field_count(); ++i)
    if (descriptor.field(i)->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) return true;
  return false;
}

template <typename Visit>
void forEachSubMessage(const Message& message, Visit&& visit) {
  if (!mayHoldMessages(*message.GetDescriptor())) return;
  const auto* reflection = message.GetReflection();
  std::vector<const FieldDescriptor*> fields;
  reflection->ListFields(message, &fields);
  for (const FieldDescriptor* field : fields) {
    if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
    // An index of -1 tells the visitor the field is singular.
    if (field->is_repeated()) {
      const int count = reflection->FieldSize(message, field);
      for (int i = 0; i < count; ++i) visit(field, i);
    } else {
      visit(field, -1);
    }
  }
}

}  // namespace

bool unknownFieldsGrouped(const Message& message) {
  const auto* reflection = message.GetReflection();
  if (!setGrouped(reflection->GetUnknownFields(message))) return false;
  bool grouped = true;
  forEachSubMessage(message, [&](const FieldDescriptor* field, int index) {
    // Once one ungrouped set is found, the remaining visits return at once.
    if (!grouped) return;
    const Message& sub = index < 0 ? reflection->GetMessage(message, field)
                                   : reflection->GetRepeatedMessage(message, field, index);
    grouped = unknownFieldsGrouped(sub);
  });
  return grouped;
}

void groupUnknownFields(Message& message) {
  const auto* reflection = message.GetReflection();
  // Asking for the mutable set makes one where there was none.
  if (!reflection->GetUnknownFields(message).empty()) groupSet(*reflection->MutableUnknownFields(&message));
  forEachSubMessage(message, [&](const FieldDescriptor* field, int index) {
    Message* sub = index < 0 ? reflection->MutableMessage(&message, field)
                             : reflection->MutableRepeatedMessage(&message, field, index);
    groupUnknownFields(*sub);
  });
}

QByteArray serialize(const Message& message) {
  const Message* source = &message;
  std::unique_ptr<Message> copy;
  // The argument is const, so reordering happens only on a copy, made just when some set needs it.
  if (!unknownFieldsGrouped(message)) {
    copy.reset(message.New());
    copy->CopyFrom(message);
    groupUnknownFields(*copy);
    source = copy.get();
  }
  const size_t size = source->ByteSizeLong();
  // A message whose size does not fit in int gives an empty array.
  if (size > static_cast<size_t>(std::numeric_limits<int>::max())) return {};
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  // This call writes using the sizes cached by ByteSizeLong above, so nothing may change the
  // message between the two calls.
  source->SerializeWithCachedSizesToArray(reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

bool parse(Message& message, QByteArrayView bytes) {
  // ParseFromArray takes an int length, so larger input is refused. Clearing on failure drops any
  // fields that were partly read.
  if (bytes.size() > std::numeric_limits<int>::max() ||
      !message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    message.Clear();
    return false;
  }
  groupUnknownFields(message);
  return true;
}

}  // namespace oskro::proto
