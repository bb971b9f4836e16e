// The options for peers, the fix and the history: their values, and each mistake a usage error that
// names the option.
#include "program/commandline.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

station::CommandLine parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("tarnvale-webserver"));
    return station::parseCommandLine(arguments);
}

TEST(PeerOptions, GoodValuesAreTakenAndTheDefaultsKept)
{
    const station::CommandLine defaults = parse({"--web-map", "8080"});
    EXPECT_EQ(defaults.action, station::CommandLine::Action::Run);
    EXPECT_TRUE(defaults.peers.isEmpty());
    EXPECT_EQ(defaults.bearingSpread, 3);
    EXPECT_EQ(defaults.historyMinutes, 30);
    EXPECT_EQ(defaults.fixPort, 0);

    QStringList arguments{"--headless", "--web-map", "8080", "--bearing-spread", "0.1", "--history=300"};
    QStringList urls;
    for (int i = 0; i < 16; ++i)
        urls << QStringLiteral("http://df-%1.example:8080/").arg(i);
    urls[1] = QStringLiteral("http://[::1]:8082/status.json");
    urls[2] = QStringLiteral("http://192.0.2.7:10000");
    for (const QString& url : urls)
        arguments << QStringLiteral("--peer") << url;
    const station::CommandLine given = parse(arguments);
    ASSERT_EQ(given.action, station::CommandLine::Action::Run) << given.error.toStdString();
    EXPECT_EQ(given.peers, urls);
    EXPECT_DOUBLE_EQ(given.bearingSpread, 0.1);
    EXPECT_EQ(given.historyMinutes, 300);
    EXPECT_DOUBLE_EQ(parse({"--web-map", "8080", "--bearing-spread", "45"}).bearingSpread, 45);
    EXPECT_EQ(parse({"--web-map", "8080", "--history", "1"}).historyMinutes, 1);

    const station::CommandLine link = parse({"--network-link", "--fix", "8080", "--host", "192.0.2.7"});
    EXPECT_EQ(link.action, station::CommandLine::Action::NetworkLink) << link.error.toStdString();
    EXPECT_EQ(link.fixPort, 8080);
}

TEST(PeerOptions, BadValuesAreUsageErrorsNamingTheOption)
{
    QStringList seventeen{"--web-map", "8080"};
    for (int i = 0; i < 17; ++i)
        seventeen << QStringLiteral("--peer") << QStringLiteral("http://df-%1.example/").arg(i);
    const std::pair<QStringList, QString> cases[] = {
        {{"--web-map", "8080", "--peer", "https://df.example/"}, "--peer: needs an http address with a host, not 'https://df.example/'"},
        {{"--web-map", "8080", "--peer", "ftp://df.example/"}, "--peer: needs an http address with a host, not 'ftp://df.example/'"},
        {{"--web-map", "8080", "--peer", "http:///status.json"}, "--peer: needs an http address with a host, not 'http:///status.json'"},
        {{"--web-map", "8080", "--peer", "http://df.example:0/"}, "--peer: needs an http address with a host, not 'http://df.example:0/'"},
        {{"--web-map", "8080", "--peer", "df.example:8080"}, "--peer: needs an http address with a host, not 'df.example:8080'"},
        // Shown escaped: the error stays one line.
        {{"--web-map", "8080", "--peer", "http://df example/\n"}, "--peer: needs an http address with a host, not 'http://df%20example/%0A'"},
        {{"--web-map", "8080", "--peer", "http://op:secret@df.example/"}, "--peer: takes no user name or password in the address 'http://op:secret@df.example/'"},
        {{"--web-map", "8080", "--peer", "http://df.example/", "--peer", "http://DF.example/"}, "--peer: 'http://df.example/' is given twice"},
        {seventeen, "--peer: at most 16 peers, not 17"},
        {{"--headless", "--peer", "http://df.example/"}, "--peer: goes with --web-map"},
        {{"--bearing-spread", "3"}, "--bearing-spread: goes with --web-map"},
        {{"--history", "30"}, "--history: goes with --web-map"},
        {{"--network-link", "--peer", "http://df.example/"}, "--peer: does not go with --network-link, which prints a link and runs no station"},
        {{"--network-link", "--history", "5"}, "--history: does not go with --network-link, which prints a link and runs no station"},
        {{"--fix", "8080"}, "--fix: goes with --network-link"},
        {{"--network-link", "--fix", "0"}, "--fix: needs the live map's port from 1 to 65535, not '0'"},
        {{"--network-link", "--fix", "65536"}, "--fix: needs the live map's port from 1 to 65535, not '65536'"},
        {{"--network-link", "--fix", "http"}, "--fix: needs the live map's port from 1 to 65535, not 'http'"},
        {{"--web-map", "8080", "--peer"}, "--peer: needs a value"},
    };
    for (const auto& [arguments, error] : cases) {
        const station::CommandLine commandLine = parse(arguments);
        EXPECT_EQ(commandLine.action, station::CommandLine::Action::UsageError) << arguments.join(u' ').toStdString();
        EXPECT_EQ(commandLine.error.toStdString(), error.toStdString());
    }
    const char* const spreads[] = {"0.09", "45.01", "0", "-3", "three", "nan", "inf", "3 degrees", ""};
    for (const char* spread : spreads) {
        const station::CommandLine commandLine = parse({"--web-map", "8080", "--bearing-spread", spread});
        EXPECT_EQ(commandLine.action, station::CommandLine::Action::UsageError) << spread;
        EXPECT_EQ(commandLine.error.toStdString(), QStringLiteral("--bearing-spread: needs degrees from 0.1 to 45, not '%1'")
                                                      .arg(QString::fromLatin1(spread).replace(u' ', QStringLiteral("%20")))
                                                      .toStdString());
    }
    const char* const minutes[] = {"0", "301", "1.5", "ten", "-30", ""};
    for (const char* minute : minutes) {
        const station::CommandLine commandLine = parse({"--web-map", "8080", "--history", minute});
        EXPECT_EQ(commandLine.action, station::CommandLine::Action::UsageError) << minute;
        EXPECT_EQ(commandLine.error.toStdString(),
                  QStringLiteral("--history: needs whole minutes from 1 to 300, not '%1'").arg(minute).toStdString());
    }
}

// The program itself: a usage error's status, and the help naming every new option.
TEST(PeerOptions, TheProgramAnswersHelpAndUsageErrors)
{
    QProcess help;
    help.start(QStringLiteral(TARNVALE_EXECUTABLE), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    const QByteArray text = help.readAllStandardOutput();
    for (const char* option : {"\n  --peer URL ", "\n  --bearing-spread ", "\n  --history MINUTES ", "\n    --fix PORT "})
        EXPECT_TRUE(text.contains(option)) << option;

    QProcess wrong;
    wrong.start(QStringLiteral(TARNVALE_EXECUTABLE), {"--headless", "--web-map", "8080", "--history", "0"});
    ASSERT_TRUE(wrong.waitForFinished(10000));
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_EQ(wrong.readAllStandardError(), "tarnvale-webserver: --history: needs whole minutes from 1 to 300, not '0'\n"
                                            "Try 'tarnvale-webserver --help'.\n");
}

} // namespace
