#include "engine/plugin_channels.h"
#include "plugin_test_support.h"

namespace {

QVariantMap validOptions() {
    return {{"apiKey", "AIzaSyDq3w-Pk_7rT9vXy2Zb8LmNcQe4Hf6Jg1s"},
            {"appId", "1:123456789012:web:0a1b2c3d4e5f60718293a4"},
            {"messagingSenderId", "123456789012"},
            {"projectId", "quenbys-shop-7"},
            {"authDomain", "quenbys-shop-7.firebaseapp.com"},
            {"storageBucket", "quenbys-shop-7.appspot.com"},
            {"measurementId", "G-7XK2M9QP4L"}};
}

}  // namespace

using FirebaseCorePlugin = PluginTest;

TEST_F(FirebaseCorePlugin, InitializeAppChecksTheShapeOfEachOption) {
    struct Case {
        const char* key;
        const char* value;
        const char* code;  // empty: accepted
    };
    const Case cases[] = {
        {nullptr, nullptr, ""},
        {"storageBucket", "quenbys-shop-7.firebasestorage.app", ""},
        {"appId", "1:123456789012:web:0A1B2C3D4E5F60718293A4", ""},
        {"apiKey", "AIzaSyDq3w-Pk_7rT9vXy2Zb8LmNcQe4Hf6Jg1", "apiKey"},
        {"apiKey", "AIzaSyDq3w-Pk_7rT9vXy2Zb8LmNcQe4Hf6Jg1!", "apiKey"},
        {"appId", "1:123456789013:web:0a1b2c3d4e5f60718293a4", "appId"},
        {"appId", "1:123456789012:web:0a1b2c3d4e5f60718293a", "appId"},
        {"appId", "1:123456789012:android:0a1b2c3d4e5f60718293a4", "appId"},
        {"appId", "1:123456789012:web:0a1b2c3d4e5f60718293ag", "appId"},
        {"messagingSenderId", "12345678901", "messagingSenderId"},
        {"projectId", "Quenbys_Shop", "projectId"},
        {"projectId", "", "projectId"},
        {"authDomain", "other.firebaseapp.com", "authDomain"},
        {"authDomain", "quenbys-shop-7.web.app", "authDomain"},
        {"storageBucket", "other.appspot.com", "storageBucket"},
        {"measurementId", "G-7xk2m9qp4l", "measurementId"},
        {"measurementId", "G-7XK2M9QP4", "measurementId"},
        {"measurementId", "", "measurementId"},
    };
    for (const Case& c : cases) {
        QVariantMap options = validOptions();
        if (c.key) options[QString::fromLatin1(c.key)] = QString::fromLatin1(c.value);
        SCOPED_TRACE(c.key ? std::string(c.key) + "=" + c.value : std::string("valid"));
        auto fresh = makeEngine();  // each case starts without a default app
        const engine::ChannelResult r = call(engine::channels::kFirebaseCore, "initializeApp", options, fresh.get());
        if (*c.code == 0) {
            ASSERT_TRUE(r.ok()) << r.errorMessage.toStdString();
            EXPECT_EQ(r.value.toMap().value("name"), QVariant("[DEFAULT]"));
        } else {
            EXPECT_EQ(r.errorCode, "invalid-options");
            EXPECT_TRUE(r.errorMessage.contains(QLatin1String(c.code))) << r.errorMessage.toStdString();
        }
    }
}

TEST_F(FirebaseCorePlugin, EmptyOptionsMeanNotConfigured) {
    QVariantMap options = validOptions();
    for (QVariant& value : options) value = QString();
    for (const QVariant& args : {QVariant(options), QVariant(QVariantMap())}) {
        const engine::ChannelResult r = call(engine::channels::kFirebaseCore, "initializeApp", args);
        EXPECT_EQ(r.errorCode, "not-configured");
        EXPECT_EQ(r.errorMessage, "Firebase is not configured for this build.");
    }
}

TEST_F(FirebaseCorePlugin, SecondInitializeAnswersTheSameApp) {
    ASSERT_TRUE(call(engine::channels::kFirebaseCore, "initializeApp", validOptions()).ok());
    const engine::ChannelResult again = call(engine::channels::kFirebaseCore, "initializeApp", validOptions());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.value.toMap().value("name"), QVariant("[DEFAULT]"));
}
