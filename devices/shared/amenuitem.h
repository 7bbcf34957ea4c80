#pragma once

#include <QDataStream>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>

namespace KktPrintingShared {

class AMenu;

// One settings item of a device settings tree. It keeps two values: `value`,
// what the screen shows and edits (for an item with options: the chosen
// option's title), and `additionalData`, what is stored (for an item with
// options: the chosen option's value; for a file picker before a file is
// chosen: the name filters). Every option carries a sub-menu of further items
// that belong to the tree only while that option is chosen.
class AMenuItem
{
public:
    enum WidgetType {
        NoWidget = 0,
        Switch = 1,
        FilePicker = 2,
    };

    AMenuItem();
    // An empty key becomes the name; an invalid additionalData becomes a copy
    // of the value.
    AMenuItem(const QString& name, const QVariant& value, const QString& key = {},
              const QVariant& additionalData = {}, int usefulLevel = 0, bool isRequired = false,
              const QString& comment = {}, int widgetType = NoWidget);
    AMenuItem(const AMenuItem& other);
    AMenuItem(AMenuItem&& other) noexcept;
    AMenuItem& operator=(const AMenuItem& other);
    AMenuItem& operator=(AMenuItem&& other) noexcept;
    ~AMenuItem();

    // Shows v; stores the value of the option titled v when there is one, else v.
    void setValue(const QVariant& v);
    void setAdditionalData(const QVariant& data) { m_additionalData = data; }
    void setErrorText(const QString& text) { m_errorText = text; }
    void setLoading(bool loading) { m_isLoading = loading; }
    void setOnlyVariants(bool onlyVariants) { m_onlyVariants = onlyVariants; }
    void setTitle(bool isTitle) { m_isTitle = isTitle; }
    // A heading's text, and with it its key (AMenu::addTitle makes both the text).
    void setTitleText(const QString& text)
    {
        m_name = text;
        m_key = text;
    }
    void setLevel(int level) { m_level = level; }

    // Appends the title to the options and (re)places its sub-menu, which
    // carries the option's value; returns the sub-menu for the option's items.
    AMenu& addOption(const QString& title, const QVariant& value);
    void clearOptions();
    // A file chooser whose name filters are stored until a file is chosen.
    void setFilePicker(const QStringList& filters);
    // The first option title whose value equals v; invalid when none.
    QVariant titleForValue(const QVariant& v) const;
    // Sets a value given as it is stored: a text that one of the options
    // stores chooses that option by its own title (the tree's, in whatever
    // language the tree was built); anything else is taken as it is.
    void setStoredValue(const QVariant& v);
    // Whether the option title stands for the shown value (a bool value
    // compares as a bool, a number as a number, anything else as text).
    bool titleMatchesValue(const QString& title) const;

    bool hasOptions() const { return !m_optionMenus.empty(); }
    AMenu* optionMenu(const QString& title);
    const AMenu* optionMenu(const QString& title) const;

    QString name() const { return m_name; }
    QVariant value() const { return m_value; }
    QString key() const { return m_key; }
    QVariant additionalData() const { return m_additionalData; }
    int widgetType() const { return m_widgetType; }
    QString widgetTypeName() const;
    QStringList options() const { return m_options; }
    int usefulLevel() const { return m_usefulLevel; }
    bool isTitle() const { return m_isTitle; }
    bool isRequired() const { return m_isRequired; }
    QString comment() const { return m_comment; }
    QString errorText() const { return m_errorText; }
    bool isLoading() const { return m_isLoading; }
    bool onlyVariants() const { return m_onlyVariants; }
    int level() const { return m_level; }

    friend QDataStream& operator<<(QDataStream& out, const AMenuItem& item);
    friend QDataStream& operator>>(QDataStream& in, AMenuItem& item);

private:
    QString m_name;
    QVariant m_value;
    QString m_key;
    QVariant m_additionalData;
    int m_widgetType = NoWidget;
    std::map<QString, AMenu> m_optionMenus;
    QStringList m_options;
    int m_usefulLevel = 0;
    bool m_isTitle = false;
    bool m_isRequired = false;
    QString m_comment;
    QString m_errorText;
    bool m_isLoading = false;
    bool m_onlyVariants = false;
    int m_level = 0;
};

} // namespace KktPrintingShared
