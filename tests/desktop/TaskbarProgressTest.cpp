// The launcher progress as another program on the session bus sees it: the Update signals, their
// application URI, fraction and visibility, and the false results without a bus or before set-up.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>
#include <QVariantMap>
#include <QtTest>

#include "desktop/TaskbarProgress.h"

namespace {

// The object path every progress signal must come from. Parse treats a signal from any other path
// as unexpected.
const QString kObjectPath = QStringLiteral("/com/canonical/unity/launcherentry/lotscope");
const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
// A separate interface used only for the marker signal that Collect sends to flush pending
// Updates.
const QString kTestInterface = QStringLiteral("org.lotscope.Test");

// Parse marks a malformed signal with a negative progress below -1 (-2, -3 or -4). Any comparison
// against a real fraction then fails.
struct Update
{
    double progress = -1.0; // -1 when the signal leaves the fraction as it is
    bool visible = false;
};

} // namespace

// Listens on a connection of its own, as a dock would.
class LauncherListener : public QObject
{
    Q_OBJECT
  public:
    // Opens a second, separately named connection, so signals the program sends on the default
    // session connection reach it as they would reach another peer. The empty sender and path
    // match any source. It returns false if there is no bus or if either connect fails.
    bool Listen()
    {
        bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
        // QtDBus delivers bus signals only to slots named by their signature.
        return bus.isConnected() &&
               bus.connect(QString(), QString(), kInterface, QStringLiteral("Update"), this,
                           SLOT(ReceiveUpdate(QDBusMessage))) &&
               bus.connect(QString(), QString(), kTestInterface, QStringLiteral("Marker"), this,
                           SLOT(ReceiveMarker(QDBusMessage)));
    }

    // Collected until Collect takes them and leaves the list empty.
    QList<QDBusMessage> updates;
    int markers = 0;

  public slots:
    void ReceiveUpdate(const QDBusMessage& message) { updates.append(message); }
    void ReceiveMarker(const QDBusMessage&) { ++markers; }

  private:
    // Built with an empty name and not connected until Listen replaces it.
    QDBusConnection bus{QString()};
};

class TaskbarProgressTest : public QObject
{
    Q_OBJECT

  private:
    LauncherListener listener;

    // Every Update sent so far. A marker signal sent on the program's own connection arrives after
    // all of them, so once it is seen nothing sent earlier is still on its way.
    QList<QDBusMessage> Collect()
    {
        // Computed before the marker is sent, so a marker counted earlier cannot end the wait.
        const int expected = listener.markers + 1;
        QDBusConnection::sessionBus().send(
            QDBusMessage::createSignal(QStringLiteral("/test"), kTestInterface, QStringLiteral("Marker")));
        // QTRY_COMPARE_WITH_TIMEOUT processes events while it waits, for up to 10000 ms. On
        // failure it runs a bare return, which Collect cannot hold because it returns a list, so
        // the check sits in a lambda returning void.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(listener.markers, expected, 10000); }();
        // Emptying the list means the next Collect sees only later signals.
        return std::exchange(listener.updates, {});
    }

    // Checks the type, path, interface, member, signature "sa{sv}" and application URI. It then
    // reads progress only if the map carries it, keeping -1 otherwise. visible is true only for a
    // Bool property that is true. A map without progress-visible, or with more than the two known
    // keys, gets -4.
    static Update Parse(const QDBusMessage& message)
    {
        Update update;
        if (message.type() != QDBusMessage::SignalMessage || message.path() != kObjectPath ||
            message.interface() != kInterface || message.member() != QLatin1String("Update") ||
            message.signature() != QLatin1String("sa{sv}") ||
            message.arguments().value(0).toString() != QLatin1String("application://lotscope.desktop")) {
            qWarning() << "unexpected message" << message;
            return {-2.0, false};
        }
        const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().at(1));
        if (properties.contains(QStringLiteral("progress"))) {
            const QVariant progress = properties.value(QStringLiteral("progress"));
            update.progress = progress.typeId() == QMetaType::Double ? progress.toDouble() : -3.0;
        }
        const QVariant visible = properties.value(QStringLiteral("progress-visible"));
        update.visible = visible.typeId() == QMetaType::Bool && visible.toBool();
        if (!properties.contains(QStringLiteral("progress-visible")) || properties.size() > 2) {
            qWarning() << "unexpected properties" << properties;
            update.progress = -4.0;
        }
        return update;
    }

    // Set when the suite is run with no session bus, which switches it to the two failure checks.
    static bool BusExpected() { return !qEnvironmentVariableIsSet("LOTSCOPE_EXPECT_NO_BUS"); }

  private slots:
    void initTestCase()
    {
        if (BusExpected())
            QVERIFY(listener.Listen());
    }

    void init()
    {
        const char* name = QTest::currentTestFunction();
        // With no bus, every function except the two that check failures is skipped.
        if (!BusExpected() && qstrcmp(name, "settersFailBeforeInit") != 0 && qstrcmp(name, "initWithoutBus") != 0)
            QSKIP("needs a session bus");
    }

    void settersFailBeforeInit()
    {
        // Before InitializeTaskbarAPI, every setter returns false and, as Collect shows, sends
        // nothing.
        QVERIFY(!SetTaskbarProgressValue(1, 3));
        QVERIFY(!SetTaskbarProgressState(tbpsNone));
        QVERIFY(!SetTaskbarProgressState(tbpsNormal));
        QVERIFY(!SetTaskbarOverlayIcon("icon", "text"));
        if (BusExpected())
            QVERIFY(Collect().isEmpty());
    }

    void initWithoutBus()
    {
        if (BusExpected())
            QSKIP("runs without a session bus");
        // With no bus, initialisation fails and the setters keep failing afterwards.
        QVERIFY(!InitializeTaskbarAPI());
        QVERIFY(!SetTaskbarProgressValue(1, 3));
        QVERIFY(!SetTaskbarProgressState(tbpsNone));
    }

    // QtTest runs these slots in the order they are declared, so this first InitializeTaskbarAPI
    // comes before every test that needs it. It sends one Update that hides any progress left
    // behind: fraction 0, not visible.
    void initHidesWhatAnEarlierRunLeft()
    {
        QVERIFY(InitializeTaskbarAPI());
        const auto updates = Collect();
        QCOMPARE(updates.size(), 1);
        const Update hidden = Parse(updates.at(0));
        QCOMPARE(hidden.progress, 0.0);
        QCOMPARE(hidden.visible, false);

        // Held from now on: a second call sends nothing.
        QVERIFY(InitializeTaskbarAPI());
        QVERIFY(Collect().isEmpty());
    }

    void runOfThreeSearches()
    {
        QVERIFY(SetTaskbarProgressValue(1, 3));
        QVERIFY(SetTaskbarProgressValue(2, 3));
        QVERIFY(SetTaskbarProgressValue(3, 3));
        QVERIFY(SetTaskbarProgressState(tbpsNone));

        const auto updates = Collect();
        QCOMPARE(updates.size(), 4);
        // Each value sends completed divided by total, for example 2 of 3 gives 0.666…, always
        // visible. The final state tbpsNone sends 0 and hides the progress.
        const double expectedProgress[] = {1.0 / 3.0, 2.0 / 3.0, 1.0, 0.0};
        const bool expectedVisible[] = {true, true, true, false};
        for (int i = 0; i < 4; ++i) {
            const Update update = Parse(updates.at(i));
            QCOMPARE(update.progress, expectedProgress[i]);
            QCOMPARE(update.visible, expectedVisible[i]);
        }
    }

    // 7 of 5 is capped at 1.0 and -1 is raised to 0.0. 2^40 of 2^41 gives 0.5, so both counts are
    // used at 64 bits. A total of 0 or below returns false and sends nothing.
    void values_data()
    {
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<double>("progress");
        QTest::newRow("start") << qint64(0) << qint64(5) << true << 0.0;
        QTest::newRow("past the end") << qint64(7) << qint64(5) << true << 1.0;
        QTest::newRow("negative") << qint64(-1) << qint64(5) << true << 0.0;
        QTest::newRow("beyond 32 bits") << (qint64(1) << 40) << (qint64(1) << 41) << true << 0.5;
        QTest::newRow("no total") << qint64(0) << qint64(0) << false << 0.0;
        QTest::newRow("negative total") << qint64(1) << qint64(-3) << false << 0.0;
    }

    void values()
    {
        QFETCH(qint64, completed);
        QFETCH(qint64, total);
        QFETCH(bool, sent);
        QFETCH(double, progress);
        QCOMPARE(SetTaskbarProgressValue(completed, total), sent);
        const auto updates = Collect();
        QCOMPARE(updates.size(), sent ? 1 : 0);
        if (sent) {
            const Update update = Parse(updates.at(0));
            QCOMPARE(update.progress, progress);
            QCOMPARE(update.visible, true);
        }
    }

    void states_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("visible");
        // tbpsNone sends fraction 0 with the progress hidden. The other states send only
        // visibility, so -1 here means the fraction is left out. The value 17 is handled like
        // tbpsNone, and the call still returns true.
        QTest::newRow("none") << int(tbpsNone) << 0.0 << false;
        QTest::newRow("indeterminate") << int(tbpsIndeterminate) << -1.0 << true;
        QTest::newRow("normal") << int(tbpsNormal) << -1.0 << true;
        QTest::newRow("error") << int(tbpsError) << -1.0 << true;
        QTest::newRow("paused") << int(tbpsPaused) << -1.0 << true;
        QTest::newRow("out of range") << 17 << 0.0 << false;
    }

    void states()
    {
        QFETCH(int, state);
        QFETCH(double, progress);
        QFETCH(bool, visible);
        // The data column is an int, so it is cast to the enum here; this is what lets the
        // out-of-range 17 reach the call.
        QVERIFY(SetTaskbarProgressState(static_cast<TTaskBarProgressState>(state)));
        const auto updates = Collect();
        QCOMPARE(updates.size(), 1);
        const Update update = Parse(updates.at(0));
        QCOMPARE(update.progress, progress);
        QCOMPARE(update.visible, visible);
    }

    void overlayIconIsNotSupported()
    {
        // Overlay icons return false and send nothing on the bus.
        QVERIFY(!SetTaskbarOverlayIcon("lotscope", "description"));
        QVERIFY(Collect().isEmpty());
    }

    // Last: ends the application's event loop.
    void quitHidesProgress()
    {
        QVERIFY(SetTaskbarProgressValue(1, 2));
        // The zero-delay timer fires once exec starts, so exec returns at once. Quitting makes the
        // program send a hidden Update after the visible one set just above.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        const auto updates = Collect();
        QCOMPARE(updates.size(), 2);
        QCOMPARE(Parse(updates.at(0)).visible, true);
        const Update hidden = Parse(updates.at(1));
        QCOMPARE(hidden.progress, 0.0);
        QCOMPARE(hidden.visible, false);
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication, which the exec call in quitHidesProgress needs.
QTEST_GUILESS_MAIN(TaskbarProgressTest)
#include "TaskbarProgressTest.moc"
