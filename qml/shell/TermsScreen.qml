// The terms and conditions of the application, in English.
import QtQuick

LegalPage {
    title: "Terms & Conditions"
    openOnlineText: "Open Full Terms Online"
    blocks: [
        { paragraph: "By downloading or using Varnelo Online you agree to these terms. Please read them carefully before you use the application." },
        { paragraph: "You may not copy or modify the application, any part of it, or our trademarks in any way. You may not extract its source code, translate it into other languages or make derivative versions of it. The application and all intellectual property rights in it, including trademarks, copyright and database rights, remain with its owner." },
        { paragraph: "The developer and the owner are committed to keeping the application as useful and efficient as possible. We therefore reserve the right to change the application or to introduce charges for its services at any time; any such change will be announced clearly in advance. The current version of the application is free of charge for educational use." },
        { paragraph: "The application stores and processes personal data that you have provided to us in order to provide the service. You are responsible for keeping your device and access to the application secure. We recommend that you do not root or jailbreak your device: doing so removes the protections of its operating system, may expose it to malicious software, and may stop the application from working properly." },
        { paragraph: "Some functions of the application need an active internet connection, over Wi-Fi or a mobile network. We cannot take responsibility if the application does not work fully because you have no connection or have used up your data allowance." },
        { paragraph: "If you use the application over a mobile network, your network provider's terms apply. You are responsible for any data charges, including roaming charges if you use the application outside your home territory without turning off data roaming. If you are not the bill payer for the device, we assume that you have the bill payer's permission." },
        { paragraph: "You are responsible for keeping your device charged and in good working order. We accept no liability for failures of the application on devices that are damaged, out of power or compromised." },
        { paragraph: "The service relies on infrastructure provided by third parties to deliver lessons. We strive to keep the service available and its content accurate, but we give no guarantee that it will be uninterrupted or error-free, and we accept no liability for any indirect loss arising from your use of it. The requirements of the operating systems we support may change, and you will need to install updates to keep using the application. We may also suspend or discontinue the application at any time, without prior notice; when we do, the rights and licences granted to you in these terms end." },

        { heading: "Changes to This Terms and Conditions" },
        { paragraph: "We may update these terms from time to time. Changes take effect on the date shown at the top of this page, and your continued use of the application after that date means that you accept them. Please review this page regularly." },
        { note: "Effective Date: 20 Oct 2020 | Last Updated: 16 Sep 2025" },

        { heading: "Contact Us" },
        { paragraph: "Questions about these Terms can be directed to:" },
        { contact: true }
    ]
}
