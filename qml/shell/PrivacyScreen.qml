// The privacy policy of the application, in English.
import QtQuick

LegalPage {
    title: "Privacy Policy"
    openOnlineText: "Open Full Policy Online"
    blocks: [
        { paragraph: "Varnelo Online is developed and operated by its owner as a free service for educational use. The application lets students who have enrolled in our courses sign in, watch their lessons and pick up where they left off." },
        { paragraph: "This page explains what personal information we collect when you use the application, how we use it, when we may disclose it, and how we protect it." },
        { paragraph: "By using the service you agree to the collection and use of information as described here. We collect only the minimum we need to authenticate you, deliver the courses you are enrolled in, keep the service stable and protect the platform from misuse. We never sell your data." },
        { paragraph: "Terms used in this policy that are not defined here have the meanings given to them in the Terms & Conditions available inside the application." },

        { heading: "Information Collection and Use" },
        { paragraph: "To provide the service we process: your name; your e-mail address, which serves as your login; your password, which we keep only in hashed form; the courses you have enrolled in or purchased; your birthday and school, if you choose to give them; the operating system of your device and basic information about its display, which we use to scale lessons correctly; and error logs." },
        { paragraph: "We do not collect your precise location, health or biometric data, or your contacts. Access to media on your device is used only to play or store lesson content." },

        { heading: "Log Data" },
        { paragraph: "When an error occurs in the application we may capture diagnostic data to understand and fix it. This can include the network address in use at the time of the request, your device model, the version of its operating system, the configuration of the application, and the time and date of the request. We use this data only to improve the reliability of the service." },

        { heading: "Cookies" },
        { paragraph: "Cookies are small files that websites store on your device, commonly used as anonymous unique identifiers. The application does not use cookies itself. Code that the application relies on may use cookies to collect information and improve its own services. You may refuse such cookies; if you do, some functions of the service may not work." },

        { heading: "Service Providers" },
        { paragraph: "We use outside providers only for the core features of the service:" },
        { bullets: [ "• Media playback & video rendering", "• Secure storage & local preferences", "• Network delivery of course content", "• Error & stability diagnostics" ] },
        { paragraph: "These providers may have access to your information only to perform the tasks we have contracted them for, and they may not use or disclose it for any other purpose." },

        { heading: "Security" },
        { paragraph: "We protect your information in transit with encrypted connections and store credentials only in hashed form. Your session on the device is kept in the operating system's protected credential store. No method of transmission or storage is entirely secure, however, and we cannot guarantee absolute security." },

        { heading: "Links to Other Sites" },
        { paragraph: "The service may contain links to other sites. Those sites are not operated by us and we have no control over their content or practices. We strongly advise you to read the privacy policy of every site you visit." },

        { heading: "Children's Privacy" },
        { paragraph: "The service is not directed at children under the age of 13, and we do not knowingly collect personal information from them. If you are a parent or guardian and believe that your child has given us personal information, please contact us so that we can remove it." },

        { heading: "Changes to This Privacy Policy" },
        { paragraph: "We may update this policy from time to time. Any change is posted on this page, and your continued use of the service after a change means that you accept the updated policy." },
        { note: "Effective Date: 20 Oct 2020 (original) | Last Updated: 16 Sep 2025" },

        { heading: "Contact Us" },
        { paragraph: "To ask for access to, deletion of or correction of your personal information, or with any question about this policy, please contact us:" },
        { contact: true }
    ]
}
