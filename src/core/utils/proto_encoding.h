#pragma once

#include <google/protobuf/generated_enum_reflection.h>
#include <google/protobuf/message.h>

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace oskro::proto {

// Reading and writing of every message set (unit commands, configuration, backup,
// firmware server). The runtime already writes set fields (also zero, false and
// empty ones) in ascending number, packed scalars as one run and nothing for an
// empty list, and keeps enum numbers it does not know as unknown fields after the
// known ones. What it does not do by itself is group unknown fields: it writes them
// in the order they were read, while our messages write them grouped by number, in
// the order in which each number first appeared. These helpers add that step.

// The message's bytes.
QByteArray serialize(const google::protobuf::Message& message);

// Clears `message` and reads `bytes` into it. False (and the message left empty)
// when the bytes are not a valid message.
bool parse(google::protobuf::Message& message, QByteArrayView bytes);

template <typename M>
std::optional<M> parseAs(QByteArrayView bytes) {
  M message;
  if (!parse(message, bytes)) return std::nullopt;
  return message;
}

// Reorders the unknown fields of the message and of every sub-message it holds.
void groupUnknownFields(google::protobuf::Message& message);

// True when no unknown field of the message or its sub-messages needs reordering.
bool unknownFieldsGrouped(const google::protobuf::Message& message);

// The value of a generated enum with the given number, or nothing when the enum does
// not list that number (including gaps).
template <typename E>
std::optional<E> enumFromNumber(int number) {
  const auto* value = google::protobuf::GetEnumDescriptor<E>()->FindValueByNumber(number);
  if (value == nullptr) return std::nullopt;
  return static_cast<E>(value->number());
}

}  // namespace oskro::proto
