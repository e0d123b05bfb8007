#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/base/change_stream.h"
#include "model/parameter_value.h"

namespace oskro {

// The plumbing of a parameter node: a name, a stored field
// number, a typed value with the display hints of the generic tree editor, owned
// children, and a change stream on which every store of the value is published,
// delivered later from the event loop. Node is the concrete node class.
template <class Node>
class ParameterNode {
 public:
  using Listener = typename ChangeStream<Node>::Listener;
  using Subscription = typename ChangeStream<Node>::Subscription;

  ParameterNode(const ParameterNode&) = delete;
  ParameterNode& operator=(const ParameterNode&) = delete;

  const QString& name() const { return name_; }
  // Field number of the value in the owner's stored bytes; -1 or 0: not stored.
  int tag() const { return tag_; }
  ParameterKind parameterType() const { return kind_; }
  qint64 intMinValue() const { return intMinValue_; }
  qint64 intMaxValue() const { return intMaxValue_; }
  int intBase() const { return intBase_; }
  double doubleMinValue() const { return doubleMinValue_; }
  double doubleMaxValue() const { return doubleMaxValue_; }
  double doubleScaling() const { return doubleScaling_; }
  const QString& parameterPrefix() const { return prefix_; }
  const QString& parameterSuffix() const { return suffix_; }

  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  Node* child(int index) const { return children_.at(static_cast<size_t>(index)).get(); }
  int childCount() const { return static_cast<int>(children_.size()); }

  const ParameterValue& value() const { return value_; }
  bool hasValue() const { return oskro::hasValue(value_); }
  // The device the node refers to, or null (none, another kind of value, or a device
  // that no longer exists).
  IODevice* deviceValue() const {
    if (const auto* v = std::get_if<DeviceRef>(&value_)) return v->data();
    return nullptr;
  }

  // fn receives the node after each store, later, from the event loop.
  Subscription listen(QObject* context, Listener fn) { return changes_.listen(context, std::move(fn)); }
  void cancel(Subscription id) { changes_.cancel(id); }
  int listenerCount() const { return changes_.listenerCount(); }
  // Expires when this node is destroyed.
  std::weak_ptr<const void> lifetime() const { return changes_.lifetime(); }

 protected:
  // Takes the shared fields from either node's options (same field names).
  template <class Options>
  ParameterNode(Node& self, QString name, ParameterKind kind, Options& options)
      : name_(std::move(name)),
        tag_(options.tag),
        value_(std::move(options.value)),
        kind_(kind),
        intMinValue_(options.intMinValue),
        intMaxValue_(options.intMaxValue),
        intBase_(options.intBase),
        doubleMinValue_(options.doubleMinValue),
        doubleMaxValue_(options.doubleMaxValue),
        doubleScaling_(options.doubleScaling),
        prefix_(std::move(options.parameterPrefix)),
        suffix_(std::move(options.parameterSuffix)),
        changes_(self) {}
  ~ParameterNode() = default;

  // Stores the value without any check and publishes the node.
  void storeValue(ParameterValue value) {
    value_ = std::move(value);
    changes_.publish();
  }
  Node* appendChild(std::unique_ptr<Node> child) {
    // Room for a handful at the first child: one allocation instead of one per doubling.
    if (children_.empty()) children_.reserve(8);
    children_.push_back(std::move(child));
    return children_.back().get();
  }
  std::vector<std::unique_ptr<Node>>& mutableChildren() { return children_; }

 private:
  QString name_;
  int tag_;
  ParameterValue value_;
  ParameterKind kind_;
  qint64 intMinValue_;
  qint64 intMaxValue_;
  int intBase_;
  double doubleMinValue_;
  double doubleMaxValue_;
  double doubleScaling_;
  QString prefix_;
  QString suffix_;
  std::vector<std::unique_ptr<Node>> children_;
  ChangeStream<Node> changes_;
};

}  // namespace oskro
