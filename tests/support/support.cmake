# Shared helpers (fake learning service, fake platform services, coroutine runner, temporary
# application directories, media files written by the player's encoder). They need the core only.
# Included by the tests, and by the benchmarks when the tests are off.
find_package(Qt6 REQUIRED COMPONENTS Test)
file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
list(FILTER SUPPORT_SOURCES EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
add_library(test_support STATIC ${SUPPORT_SOURCES})
target_include_directories(test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(test_support PUBLIC veldmark_core Qt6::Test Qt6::Network SQLite::SQLite3 PkgConfig::MPV)
veldmark_pch(test_support PUBLIC
  <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QPointer> <QFuture>
  <QTest> <QSignalSpy> <QTemporaryDir> <QCoro/QCoroTask> <memory> <optional> <functional> <vector>)
