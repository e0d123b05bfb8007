/*
 * Tests Locator, a container keyed by type: registerSingleton stores a given object,
 * registerLazySingleton stores a factory that runs at the first get, and get throws LocatorError
 * for a type with no registration.
 */
#include <gtest/gtest.h>

#include "core/di/locator.h"

using oskro::Locator;
using oskro::LocatorError;

namespace {
// Service is the key type; Real and StandAlone let kind() tell which factory made an object.
struct Service {
  virtual ~Service() = default;
  virtual int kind() const = 0;
};
struct Real : Service {
  int kind() const override { return 1; }
};
struct StandAlone : Service {
  int kind() const override { return 2; }
};
struct Other {};
}  // namespace

TEST(Locator, LookUpOfUnregisteredTypeFails) {
  Locator locator;
  EXPECT_FALSE(locator.isRegistered<Service>());
  EXPECT_THROW(locator.get<Service>(), LocatorError);
}

// made counts factory calls: none at registration, one over two look-ups, and both look-ups return
// the same object.
TEST(Locator, LazySingletonIsMadeOnceAtFirstLookUp) {
  Locator locator;
  int made = 0;
  locator.registerLazySingleton<Service>([&] {
    ++made;
    return std::make_shared<Real>();
  });
  EXPECT_TRUE(locator.isRegistered<Service>());
  EXPECT_EQ(made, 0);
  auto first = locator.get<Service>();
  auto second = locator.get<Service>();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->kind(), 1);
}

// After unregister, get throws until a new registration, whose factory runs afresh instead of
// handing back the earlier object.
TEST(Locator, ReRegistrationGivesNewObjects) {
  Locator locator;
  locator.registerLazySingleton<Service>([] { return std::make_shared<Real>(); });
  auto before = locator.get<Service>();
  locator.unregister<Service>();
  EXPECT_THROW(locator.get<Service>(), LocatorError);
  locator.registerLazySingleton<Service>([] { return std::make_shared<StandAlone>(); });
  auto after = locator.get<Service>();
  EXPECT_NE(before.get(), after.get());
  EXPECT_EQ(after->kind(), 2);
  // The holder of the old object keeps it alive: nothing is disposed by the container.
  EXPECT_EQ(before->kind(), 1);
}

// reset drops eager and lazy entries alike, leaving size() at zero.
TEST(Locator, EagerSingletonAndReset) {
  Locator locator;
  auto object = std::make_shared<Other>();
  locator.registerSingleton<Other>(object);
  locator.registerLazySingleton<Service>([] { return std::make_shared<Real>(); });
  EXPECT_EQ(locator.get<Other>().get(), object.get());
  locator.reset();
  EXPECT_EQ(locator.size(), 0u);
  EXPECT_THROW(locator.get<Other>(), LocatorError);
  EXPECT_THROW(locator.get<Service>(), LocatorError);
}

// The factory calls get on the locator that is running it, so a lazy look-up must allow a nested
// look-up of another type.
TEST(Locator, FactoryMayLookUpOtherTypes) {
  Locator locator;
  locator.registerSingleton<Other>(std::make_shared<Other>());
  locator.registerLazySingleton<Service>([&] {
    locator.get<Other>();
    return std::make_shared<Real>();
  });
  EXPECT_EQ(locator.get<Service>()->kind(), 1);
}
