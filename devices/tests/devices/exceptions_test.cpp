#include "devices/kkt/kktexception.h"
#include "devices/shared/networkexception.h"
#include "devices/shared/textexception.h"

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>

using KktPrintingShared::AppException;
using KktPrintingShared::NetworkException;
using KktPrintingShared::TextException;

TEST(DeviceExceptions, KktExceptionTextsByCode)
{
    struct Case
    {
        int code;
        const char* message;
        const char* description;
    };
    const Case cases[] = {
        {-2, "ККТ не выбран", "Проверьте настройки ККТ"},
        {-3, "ККТ не подключен", "Проверьте ККТ"},
        {-4, "Настройки ККТ не найдены", ""},
        {-5, "Не удалось запросить состояние ККТ", ""},
        {-9, "ККТ не поддерживает эту команду", ""},
        {-10, "Не найден пользователь ККТ", ""},
        {-1, "Неизвестная ошибка ККТ", ""},
        {-8, "Неизвестная ошибка ККТ", ""},
        {0, "Неизвестная ошибка ККТ", ""},
        {7, "Неизвестная ошибка ККТ", ""},
    };
    for (const Case& c : cases) {
        const KktException e(c.code);
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.code;
        EXPECT_EQ(e.description(), QString::fromUtf8(c.description)) << c.code;
    }
}

TEST(DeviceExceptions, RefusedTaskShowsTheRegistersNumberAndText)
{
    const KktException e(-6, 12, QStringLiteral("Смена превысила 24 часа %1"));
    const QStringList lines = e.message().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("ККТ не смог выполнить задание "));
    EXPECT_EQ(lines[1], QStringLiteral(" Код ошибки: 12 "));
    EXPECT_EQ(lines[2], QStringLiteral("Смена превысила 24 часа %1"));
    EXPECT_TRUE(e.description().isEmpty());
}

TEST(DeviceExceptions, NetworkTextsByReplyError)
{
    const std::pair<int, const char*> cases[] = {
        {1, "Cервер отказал в подключении"},
        {4, "Время ожидания подключения к серверу истекло"},
        {104, "Время ожидания подключения к прокси-серверу истекло,"},
        {207, "запрошенный ресурс больше не доступен на сервере"},
        {401, "Внутрення ошибка сервера"},
        {0, "Неизвестная ошибка сети"},
        {205, "Неизвестная ошибка сети"},
        {302, "Неизвестная ошибка сети"},
    };
    for (const auto& [error, text] : cases) {
        const NetworkException e(error, 1, {});
        EXPECT_EQ(e.message(), QString::fromUtf8(text)) << error;
        EXPECT_TRUE(e.description().isEmpty());
    }
    EXPECT_EQ(NetworkException(1, 0, {}).message().at(0), QLatin1Char('C')); // a Latin capital C
}

TEST(DeviceExceptions, KeepTheirClassAndTextsThroughAFuture)
{
    QFuture<int> future = QtConcurrent::run([]() -> int { throw TextException(QStringLiteral("Устройство не найдено"),
                                                                               QStringLiteral("подробности")); });
    try {
        future.waitForFinished();
        FAIL() << "no exception";
    } catch (const TextException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Устройство не найдено"));
        EXPECT_EQ(e.description(), QStringLiteral("подробности"));
    }

    QFuture<int> kkt = QtConcurrent::run([]() -> int { throw KktException(-3); });
    try {
        kkt.waitForFinished();
        FAIL() << "no exception";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("ККТ не подключен"));
        ASSERT_NE(dynamic_cast<const KktException*>(&e), nullptr);
        EXPECT_EQ(dynamic_cast<const KktException&>(e).code(), -3);
    }
    EXPECT_EQ(AppException().message(), QStringLiteral("Неизвестная ошибка"));
}
