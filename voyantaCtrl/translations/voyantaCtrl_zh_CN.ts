<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CVoyantaCtrl</name>
    <message>
        <source>Internet abnormal</source>
        <translation>网络异常</translation>
    </message>
    <message>
        <source>Password is incorrect.</source>
        <translation>密码错误，</translation>
    </message>
    <message>
        <source>Please try again after</source>
        <translation>请在</translation>
    </message>
    <message>
        <source>hours.</source>
        <translation>小时后重试。</translation>
    </message>
    <message>
        <source>hour</source>
        <translation>小时</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>分钟</translation>
    </message>
    <message>
        <source>seconds</source>
        <translation>秒后重试。</translation>
    </message>
    <message>
        <source>The account name is too long.</source>
        <translation>账号名称过长。</translation>
    </message>
    <message>
        <source>Automatic login failed.</source>
        <translation>自动登录失败。</translation>
    </message>
    <message>
        <source>The network could not be switched</source>
        <translation>网络切换失败</translation>
    </message>
    <message>
        <source>The picture could not be copied from the USB storage</source>
        <translation>无法从USB存储设备复制图片</translation>
    </message>
    <message>
        <source>The voice message could not be recorded</source>
        <translation>无法录制语音消息</translation>
    </message>
</context>
</TS>
