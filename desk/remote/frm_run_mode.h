#pragma once
// "Configure Run Mode": the run mode, listening port, server address and server port held by
// the connection controller. The changes take effect at the next Start or Restart.
#include <QDialog>
#include <cstdint>

class QLineEdit;
class QRadioButton;

namespace hvx::desk::remote {

class CRemote;

class frmRunMode : public QDialog {
 public:
  frmRunMode(CRemote& remote, QWidget* owner = nullptr);

  void Form_Load();
  void optionServer_Click();
  void optionClient_Click();
  // False (the dialog stays open, a warning is shown) when a port is not a whole number from 1
  // to 65535 or the address is neither a host name nor an IP address.
  bool imgOK_Click();
  void imgCancel_Click();

  QRadioButton* optionServer() const { return optionServer_; }
  QRadioButton* optionClient() const { return optionClient_; }
  QLineEdit* textboxListeningPort() const { return listeningPort_; }
  QLineEdit* textboxServerAddress() const { return serverAddress_; }
  QLineEdit* textboxServerPort() const { return serverPort_; }

 private:
  void UpdateModeControls();

  CRemote& remote_;
  int32_t m_eSocketRunMode = 0;
  QRadioButton* optionServer_ = nullptr;
  QRadioButton* optionClient_ = nullptr;
  QLineEdit* listeningPort_ = nullptr;
  QLineEdit* serverAddress_ = nullptr;
  QLineEdit* serverPort_ = nullptr;
};

}  // namespace hvx::desk::remote
